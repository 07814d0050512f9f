#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace wordsky {

/// Easing curves of tweens.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    OutBack,
    InBack,
    OutCubic,
    InCubic,
    OutElastic
};

/// One property animated over a state: from -> to over [delay, delay + duration] seconds.
struct Tween {
    enum class Property {
        Scale,
        ScaleX,
        ScaleY,
        PositionX,
        PositionY,
        Alpha,
        Fill,
        Rotation,
        Sprite
    };
    Property property = Property::Scale;
    float from = 0.0f;
    float to = 1.0f;
    float delay = 0.0f;
    float duration = 0.3f;
    Ease ease = Ease::OutQuad;
    bool relative = false;            ///< positions: from/to added to the start position
    std::vector<std::string> frames;  ///< Sprite: the frames, shown evenly over the duration
};

/// A named animation: tweens, looping, and what happens to the node at the end.
struct AnimationState {
    std::string name;
    std::vector<Tween> tweens;
    bool loop = false;
    enum class End { Stay, Activate, Deactivate, Destroy } end = End::Stay;
    /// Enters this state when the bool parameter `whenParam` becomes `whenValue`.
    std::string whenParam;
    bool whenValue = true;
    float length() const;
};

/// Plays named states declared in the template, e.g.
///   <Animator default="Idle" unscaled="true">
///     <state name="OpenPopup" preset="OpenPopup"/>
///     <state name="Pulse" loop="true"><tween property="scale" from="1" to="1.1"
///     duration="0.5"/></state>
///   </Animator>
/// Presets are the shared named animations of the game ("OpenPopup", "ClosePopup", ...).
/// Unscaled animators run while the time scale is 0 (pause menus).
class Animator : public Component {
  public:
    std::string typeName() const override { return "Animator"; }
    void configure(Properties& p, const std::vector<TemplateElement>& children) override;
    void start() override;
    void lateUpdate() override;

    /// Starts `state` from its beginning; false (and a log line) when there is no such state.
    bool play(const std::string& state);
    /// The state played last ("" when none), for code and tests.
    const std::string& currentState() const { return current_; }
    /// True while the current state runs (a looping state always runs).
    bool isPlaying() const;
    /// Seconds since the current state started.
    double stateTime() const { return time_; }
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    bool unscaled() const { return unscaled_; }
    void setUnscaled(bool value) { unscaled_ = value; }
    bool hasState(const std::string& name) const { return states_.contains(name); }
    void addState(AnimationState state);

    /// The shared named animations a template may refer to as `preset`.
    static const std::map<std::string, AnimationState>& presets();

  private:
    void apply(const AnimationState& state, double t);
    void finish(const AnimationState& state);

    std::map<std::string, AnimationState> states_;
    std::map<std::string, bool> bools_;
    std::string default_;
    std::string current_;
    double time_ = 0.0;
    bool finished_ = true;
    bool unscaled_ = false;
    Vec2 basePosition_;
    bool baseCaptured_ = false;
};

/// Evaluates `ease` at t in 0..1.
float evaluateEase(Ease ease, float t);

}  // namespace wordsky
