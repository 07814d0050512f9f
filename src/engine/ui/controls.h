#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/operations.h"
#include "engine/ui/ui_events.h"

namespace wordsky {

/// A list of callbacks a control fires, like a button's click.
template <typename... Args>
class Signal {
  public:
    using Listener = std::function<void(Args...)>;
    void addListener(Listener fn) { listeners_.push_back(std::move(fn)); }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void invoke(Args... args) {
        auto copy = listeners_;  // a listener may rewire the signal
        for (auto& fn : copy) fn(args...);
    }

  private:
    std::vector<Listener> listeners_;
};

/// A clickable control. A template binds it to a controller operation with
/// `onClick="name[:argument]"`; code adds listeners to `onClick()`.
class Button : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "Button"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    bool handlesPress() const override { return true; }
    void onPointerDown(const PointerEvent&) override { pressed_ = true; }
    void onPointerUp(const PointerEvent&) override { pressed_ = false; }
    void onPointerClick(const PointerEvent&) override { click(); }

    /// Runs the bound operation and the listeners, when the button is interactable.
    void click();
    bool interactable() const { return interactable_; }
    void setInteractable(bool value) { interactable_ = value; }
    bool pressed() const { return pressed_; }
    Signal<>& onClick() { return onClick_; }
    const OperationRef& operation() const { return operation_; }
    /// Binds the button to an operation of `table` (replacing the template's binding).
    void bind(const OperationTable* table, OperationRef ref);

  private:
    Signal<> onClick_;
    OperationRef operation_;
    const OperationTable* table_ = nullptr;
    bool interactable_ = true;
    bool pressed_ = false;
};

/// An on/off switch; `group` makes toggles of one parent exclusive.
class Toggle : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "Toggle"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    bool handlesPress() const override { return true; }
    void onPointerClick(const PointerEvent&) override;

    bool isOn() const { return isOn_; }
    /// Sets the state; listeners hear about a change unless `notify` is false.
    void setIsOn(bool on, bool notify = true);
    bool interactable() const { return interactable_; }
    void setInteractable(bool value) { interactable_ = value; }
    Signal<bool>& onValueChanged() { return onValueChanged_; }

  private:
    Signal<bool> onValueChanged_;
    OperationRef operation_;
    const OperationTable* table_ = nullptr;
    bool isOn_ = false;
    bool group_ = false;
    bool interactable_ = true;
};

/// A value between `minValue` and `maxValue`, dragged along the node's width. A slider that
/// only shows a value (a progress bar) is not `interactable`: it takes no press or drag, so a
/// tap on it reaches the control under it.
class Slider : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "Slider"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    bool handlesPress() const override { return interactable_; }
    bool handlesDrag() const override { return interactable_; }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

    float value() const { return value_; }
    void setValue(float value, bool notify = true);
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    /// 0..1 position of the value between min and max.
    float normalizedValue() const;
    bool interactable() const { return interactable_; }
    void setInteractable(bool value) { interactable_ = value; }
    Signal<float>& onValueChanged() { return onValueChanged_; }

  private:
    void setFromPointer(Vec2 position);
    Signal<float> onValueChanged_;
    OperationRef operation_;
    const OperationTable* table_ = nullptr;
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    bool wholeNumbers_ = false;
    bool interactable_ = true;
};

/// A choice among options; the list opens on click and a second click picks the option
/// under the pointer.
class Dropdown : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "Dropdown"; }
    void configure(Properties& p, const std::vector<TemplateElement>& children) override;
    bool handlesPress() const override { return true; }
    void onPointerClick(const PointerEvent& e) override;

    const std::vector<std::string>& options() const { return options_; }
    void setOptions(std::vector<std::string> options);
    int value() const { return value_; }
    void setValue(int index, bool notify = true);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }
    bool interactable() const { return interactable_; }
    void setInteractable(bool value) { interactable_ = value; }
    Signal<int>& onValueChanged() { return onValueChanged_; }
    /// Height of one row of the open list, in screen units.
    float rowHeight() const;
    /// Where the open list lies, in screen units, one row per option with the first on top:
    /// below the control, or above it when the screen has no room below (a control near the
    /// bottom edge) and more room above.
    Rect openListRect() const;
    /// The option under `point` (screen units) of the open list; -1 outside it.
    int optionAt(Vec2 point) const;

  private:
    Signal<int> onValueChanged_;
    OperationRef operation_;
    const OperationTable* table_ = nullptr;
    std::vector<std::string> options_;
    int value_ = 0;
    bool expanded_ = false;
    bool interactable_ = true;
};

/// One line of editable text; it takes the keyboard once clicked.
class InputField : public Component, public PointerHandler {
  public:
    std::string typeName() const override { return "InputField"; }
    void configure(Properties& p, const std::vector<TemplateElement>&) override;
    void update() override;
    bool handlesPress() const override { return true; }
    void onPointerClick(const PointerEvent&) override;
    void onDestroy() override;

    const std::string& text() const { return text_; }
    /// Replaces the text (cut to `characterLimit` characters when one is set).
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    int characterLimit() const { return characterLimit_; }
    bool focused() const;
    bool interactable() const { return interactable_; }
    void setInteractable(bool value) { interactable_ = value; }
    Signal<const std::string&>& onValueChanged() { return onValueChanged_; }
    Signal<const std::string&>& onEndEdit() { return onEndEdit_; }
    std::uint64_t version() const { return version_; }

  private:
    Signal<const std::string&> onValueChanged_;
    Signal<const std::string&> onEndEdit_;
    std::string text_;
    std::string placeholder_;
    int characterLimit_ = 0;
    bool interactable_ = true;
    std::uint64_t version_ = 1;
};

}  // namespace wordsky
