/*
 * Plays named animation states on a node, each a set of tweens computed from the elapsed time.
 * States come from the template, from addState() or, when an undeclared name is first played, from
 * a shared preset. play() rewinds and writes the start values at once; lateUpdate() then advances
 * the time, writes the values to the node and, when a state that does not loop has run its length,
 * carries out its end action. setBool() can also start a state when a parameter changes. One state
 * runs at a time, and a new play() replaces it.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace wordsky {
namespace {

// The table is built once, on first use. An unknown name throws, so a typo in a template fails at
// load and does not play with a wrong curve.
Ease parseEase(const std::string& name) {
    static const std::map<std::string, Ease> eases{
        {"linear", Ease::Linear},        {"inQuad", Ease::InQuad},
        {"outQuad", Ease::OutQuad},      {"inOutQuad", Ease::InOutQuad},
        {"outBack", Ease::OutBack},      {"inBack", Ease::InBack},
        {"outCubic", Ease::OutCubic},    {"inCubic", Ease::InCubic},
        {"outElastic", Ease::OutElastic}};
    auto it = eases.find(name);
    if (it == eases.end()) throw TemplateError("unknown ease \"" + name + "\"");
    return it->second;
}

Tween::Property parseProperty(const std::string& name) {
    static const std::map<std::string, Tween::Property> props{
        {"scale", Tween::Property::Scale},   {"scaleX", Tween::Property::ScaleX},
        {"scaleY", Tween::Property::ScaleY}, {"x", Tween::Property::PositionX},
        {"y", Tween::Property::PositionY},   {"alpha", Tween::Property::Alpha},
        {"fill", Tween::Property::Fill},     {"rotation", Tween::Property::Rotation},
        {"sprite", Tween::Property::Sprite}};
    auto it = props.find(name);
    if (it == props.end()) throw TemplateError("unknown tween property \"" + name + "\"");
    return it->second;
}

// Decides what happens to the node after the last frame; see finish().
AnimationState::End parseEnd(const std::string& name) {
    if (name == "stay") return AnimationState::End::Stay;
    if (name == "activate") return AnimationState::End::Activate;
    if (name == "deactivate") return AnimationState::End::Deactivate;
    if (name == "destroy") return AnimationState::End::Destroy;
    throw TemplateError("then=\"" + name + "\" is not stay, activate, deactivate or destroy");
}

Tween tween(Tween::Property p, float from, float to, float duration, Ease ease,
            float delay = 0.0f) {
    Tween t;
    t.property = p;
    t.from = from;
    t.to = to;
    t.duration = duration;
    t.ease = ease;
    t.delay = delay;
    return t;
}

AnimationState state(std::string name, std::vector<Tween> tweens,
                     AnimationState::End end = AnimationState::End::Stay, bool loop = false) {
    AnimationState s;
    s.name = std::move(name);
    s.tweens = std::move(tweens);
    s.end = end;
    s.loop = loop;
    return s;
}

}  // namespace

// Maps progress 0 to 1 onto a curve that starts at 0 and ends at 1; OutQuad at 0.5 gives 0.75. The
// back and elastic curves leave that range on the way, so a tweened value can pass its target for
// a moment.
float evaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float c1 = 1.70158f;
    // Being one more than c1, it makes the back curves meet their ends: InBack gives c3 - c1 = 1
    // at t = 1, and OutBack gives 1 - c3 + c1 = 0 at t = 0.
    constexpr float c3 = c1 + 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // Two parabolas that meet at t = 0.5, where both give 0.5.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutElastic: {
            // At t = 1 the formula would still be off by about 0.0005, so the ends are returned
            // exactly.
            if (t == 0 || t == 1) return t;
            constexpr float c4 = 2.0f * 3.14159265f / 3.0f;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;
}

// The latest end among the tweens, delays included: "Shake" has 0.08 + 0.08 = 0.16 seconds. A
// state without tweens has length 0.
float AnimationState::length() const {
    float len = 0.0f;
    for (const auto& t : tweens) len = std::max(len, t.delay + t.duration);
    return len;
}

const std::map<std::string, AnimationState>& Animator::presets() {
    using P = Tween::Property;
    using E = AnimationState::End;
    // Built once, by the first caller. play() and configure() copy an entry before using it, so
    // the changes of one animator never reach another.
    static const std::map<std::string, AnimationState> presets = [] {
        std::map<std::string, AnimationState> m;
        auto add = [&](AnimationState s) { m[s.name] = s; };
        add(state("OpenPopup", {tween(P::Scale, 0.6f, 1.0f, 0.3f, Ease::OutBack),
                                tween(P::Alpha, 0.0f, 1.0f, 0.2f, Ease::OutQuad)}));
        // Deactivating keeps the node for another opening, but play() does not activate it again:
        // whoever opens it must do so first.
        add(state("ClosePopup",
                  {tween(P::Scale, 1.0f, 0.6f, 0.2f, Ease::InBack),
                   tween(P::Alpha, 1.0f, 0.0f, 0.2f, Ease::InQuad)},
                  E::Deactivate));
        add(state("OpenCard", {tween(P::ScaleX, 0.0f, 1.0f, 0.25f, Ease::OutCubic),
                               tween(P::Alpha, 0.0f, 1.0f, 0.15f, Ease::Linear)}));
        add(state("CloseCard", {tween(P::ScaleX, 1.0f, 0.0f, 0.2f, Ease::InCubic)}, E::Deactivate));
        add(state("StarAnim", {tween(P::Scale, 0.0f, 1.0f, 0.4f, Ease::OutElastic),
                               tween(P::Rotation, -30.0f, 0.0f, 0.4f, Ease::OutQuad)}));
        add(state("StarAnimReverse", {tween(P::Scale, 1.0f, 0.0f, 0.25f, Ease::InBack)}));
        add(state("PlayVSAnim", {tween(P::Scale, 1.6f, 1.0f, 0.35f, Ease::OutBack),
                                 tween(P::Alpha, 0.0f, 1.0f, 0.25f, Ease::Linear)}));
        add(state("PlayVSAnimReverse",
                  {tween(P::Scale, 1.0f, 1.6f, 0.3f, Ease::InQuad),
                   tween(P::Alpha, 1.0f, 0.0f, 0.3f, Ease::Linear)},
                  E::Deactivate));
        add(state("FadeIn", {tween(P::Alpha, 0.0f, 1.0f, 0.3f, Ease::Linear)}));
        add(state("FadeOut", {tween(P::Alpha, 1.0f, 0.0f, 0.3f, Ease::Linear)}, E::Deactivate));
        // Loops run forwards and then backwards, so one whole beat lasts twice the 0.5 seconds.
        add(state("Pulse", {tween(P::Scale, 1.0f, 1.08f, 0.5f, Ease::InOutQuad)}, E::Stay, true));
        // The second turn starts when the first ends, at the same angle of 8 degrees, so there is
        // no jump; apply() holds it back until then.
        add(state("Shake", {tween(P::Rotation, -8.0f, 8.0f, 0.08f, Ease::InOutQuad),
                            tween(P::Rotation, 8.0f, 0.0f, 0.08f, Ease::InOutQuad, 0.08f)}));
        // With no tweens it ends at the next update and leaves the node as the previous state left
        // it.
        add(state("Idle", {}));
        return m;
    }();
    return presets;
}

void Animator::addState(AnimationState state) {
    // Replaces a state of the same name. The key is still intact here: std::move is only a cast,
    // and the contents move in the assignment, after the lookup.
    states_[state.name] = std::move(state);
}

void Animator::configure(Properties& p, const std::vector<TemplateElement>& children) {
    default_ = p.string("default", default_);
    unscaled_ = p.boolean("unscaled", unscaled_);
    for (const auto& child : children) {
        if (child.tag == "param") {
            Properties pp(child.attributes, nullptr);
            // The default is stored without starting a state. A later setBool() with the same
            // value is no change and starts nothing either.
            bools_[pp.string("name")] = pp.boolean("default", false);
            continue;
        }
        if (child.tag != "state")
            throw TemplateError("<Animator> holds <state> and <param> elements");
        Properties sp(child.attributes, nullptr);
        AnimationState s;
        const std::string preset = sp.string("preset");
        if (!preset.empty()) {
            auto it = presets().find(preset);
            if (it == presets().end())
                throw TemplateError("unknown animation preset \"" + preset + "\"");
            // The preset is copied and serves as the base: the attributes below override its
            // settings, and the element's own tweens are added after the preset's.
            s = it->second;
        }
        // Without a name the state takes the preset's, which makes it this animator's own version
        // of the shared one.
        s.name = sp.string("name", preset);
        if (s.name.empty()) throw TemplateError("<state> needs a name");
        s.loop = sp.boolean("loop", s.loop);
        if (sp.has("then")) s.end = parseEnd(sp.string("then"));
        const std::string when = sp.string("when");
        if (!when.empty()) {
            // "open=false" waits for `open` to become false; "open" alone, or with any other
            // value, waits for true.
            const auto eq = when.find('=');
            s.whenParam = when.substr(0, eq);
            s.whenValue = eq == std::string::npos || when.substr(eq + 1) != "false";
        }
        for (const auto& t : child.children) {
            if (t.tag != "tween") throw TemplateError("<state> holds <tween> elements");
            Properties tp(t.attributes, nullptr);
            Tween tw;
            tw.property = parseProperty(tp.string("property", "scale"));
            tw.from = tp.number("from", tw.from);
            tw.to = tp.number("to", tw.to);
            tw.delay = tp.number("delay", tw.delay);
            // A negative duration becomes 0, which apply() treats as reaching the end value
            // without a transition.
            tw.duration = std::max(0.0f, tp.number("duration", tw.duration));
            tw.ease = parseEase(tp.string("ease", "outQuad"));
            tw.relative = tp.boolean("relative", tw.relative);
            tw.frames = tp.list("frames");
            // Order counts: when two tweens drive the same property, apply() writes the later one
            // last and its value stays.
            s.tweens.push_back(std::move(tw));
        }
        // Properties tracks which attributes were read, so this check must come after all the
        // reads above.
        if (!sp.unused().empty())
            throw TemplateError("unknown attribute \"" + sp.unused().front() + "\" on <state>");
        states_[s.name] = std::move(s);
    }
}

void Animator::start() {
    // A state played before start() is kept; the default does not replace it.
    if (!default_.empty() && current_.empty()) play(default_);
}

bool Animator::play(const std::string& name) {
    auto it = states_.find(name);
    if (it == states_.end()) {
        // A screen may name a shared animation it did not declare.
        auto preset = presets().find(name);
        if (preset == presets().end()) {
            log().warn("animator on {} has no state \"{}\"", hasWorld() ? node().path() : "?",
                       name);
            return false;
        }
        // The copy makes the preset one of this animator's states, where lateUpdate() looks it up
        // by name.
        it = states_.emplace(name, preset->second).first;
    }
    // Taken once, before the first tween can move the node. Relative moves thus start from the
    // layout position each time and do not add up over repeated plays.
    if (!baseCaptured_) {
        basePosition_ = node().rect.anchoredPosition;
        baseCaptured_ = true;
    }
    current_ = name;
    time_ = 0.0;
    finished_ = false;
    // Writes the start values now; otherwise the node would keep its old look until the next
    // update.
    apply(it->second, 0.0);
    return true;
}

bool Animator::isPlaying() const {
    if (current_.empty() || finished_) return false;
    return true;
}

void Animator::setBool(const std::string& name, bool value) {
    // The first value set for an unknown parameter counts as a change, even false. Repeating a
    // value does not restart its state.
    const bool changed = !bools_.contains(name) || bools_[name] != value;
    bools_[name] = value;
    if (!changed) return;
    for (const auto& [stateName, s] : states_) {
        if (s.whenParam == name && s.whenValue == value) {
            play(stateName);
            // The first matching state wins, as only one can be current.
            return;
        }
    }
}

bool Animator::getBool(const std::string& name) const {
    // Uses find() and not [], so asking for an unknown parameter gives false without creating it,
    // which setBool() would notice.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::lateUpdate() {
    if (current_.empty() || finished_) return;
    auto it = states_.find(current_);
    if (it == states_.end()) return;
    const auto& clock = world().clock();
    // Unscaled time lets an animation run on while the game clock is stopped.
    time_ += unscaled_ ? clock.unscaledDeltaTime() : clock.deltaTime();
    const AnimationState& s = it->second;
    const double len = s.length();
    if (s.loop) {
        // Loops go back and forth so that a pulse has no jump.
        const double period = std::max(1e-3, len);
        const double phase = std::fmod(time_, 2 * period);
        // With a period of 0.5, a time of 0.7 lies on the way back and shows the values of 0.3.
        apply(s, phase <= period ? phase : 2 * period - phase);
        return;
    }
    // The time is capped at the length, so the last frame lands on the end values even if it came
    // late.
    apply(s, std::min(time_, len));
    if (time_ >= len) {
        // Set before the end action, so the state already counts as over when the node is
        // deactivated or destroyed.
        finished_ = true;
        finish(s);
    }
}

void Animator::apply(const AnimationState& s, double t) {
    Node& n = node();
    for (const auto& tw : s.tweens) {
        // In "Shake" at 0.05 s the second turn is skipped, because the first drives the same
        // rotation; written later in the list, it would overwrite it with its start value. From
        // 0.08 s on both write, and the second one counts.
        if (t < tw.delay && tw.delay > 0 && &tw != &s.tweens.front()) {
            // A delayed tween holds its start value until its time comes, unless an earlier
            // tween of the same property is running.
            bool shadowed = false;
            for (const auto& other : s.tweens) {
                if (&other == &tw) break;
                shadowed = shadowed || other.property == tw.property;
            }
            if (shadowed) continue;
        }
        // Progress of this tween alone: 0 until its delay has passed, then up to 1 at its end. The
        // test for a zero duration avoids the division.
        const float local =
            tw.duration <= 0
                ? 1.0f
                : static_cast<float>(std::clamp((t - tw.delay) / tw.duration, 0.0, 1.0));
        const float v = lerp(tw.from, tw.to, evaluateEase(tw.ease, local));
        switch (tw.property) {
            case Tween::Property::Scale:
                // Only x and y change; the z scale stays as it was.
                n.scale.x = n.scale.y = v;
                break;
            case Tween::Property::ScaleX:
                n.scale.x = v;
                break;
            case Tween::Property::ScaleY:
                n.scale.y = v;
                break;
            case Tween::Property::PositionX:
                // Nodes with a rect are placed by their anchored position, others by their plain
                // position.
                if (n.hasRect)
                    n.rect.anchoredPosition.x = (tw.relative ? basePosition_.x : 0.0f) + v;
                else
                    n.position.x = v;
                break;
            case Tween::Property::PositionY:
                if (n.hasRect)
                    n.rect.anchoredPosition.y = (tw.relative ? basePosition_.y : 0.0f) + v;
                else
                    n.position.y = v;
                break;
            case Tween::Property::Alpha:
                n.alpha = v;
                break;
            case Tween::Property::Rotation:
                n.rotationZ = v;
                break;
            case Tween::Property::Fill:
                if (auto* img = n.getComponent<Image>()) img->setFillAmount(v);
                break;
            case Tween::Property::Sprite:
                if (auto* img = n.getComponent<Image>(); img && !tw.frames.empty()) {
                    // Frames share the progress evenly, regardless of the ease: with 4 frames, 0.5
                    // shows index 2, and 1.0 would give 4, which is capped at the last index, 3.
                    const auto index = std::min(tw.frames.size() - 1,
                                                static_cast<std::size_t>(local * tw.frames.size()));
                    img->setSprite(tw.frames[index]);
                }
                break;
        }
    }
}

// Runs once per completed play, since `finished_` stops further updates. A looping state never
// gets here.
void Animator::finish(const AnimationState& s) {
    switch (s.end) {
        case AnimationState::End::Stay:
            break;
        case AnimationState::End::Activate:
            node().setActive(true);
            break;
        case AnimationState::End::Deactivate:
            // The node keeps its last values, for example scale 0.6 and alpha 0 after
            // "ClosePopup", until the next state writes its own.
            node().setActive(false);
            break;
        case AnimationState::End::Destroy:
            node().destroy();
            break;
    }
}

}  // namespace wordsky
