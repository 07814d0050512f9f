/*
 * Implements the behaviour of the UI controls. A value control changes through its setter, which
 * returns early when nothing changes, stores the new value, and then tells the outside: first the
 * bound operation through callOperation(), then the signal's listeners. Because the value is
 * stored first, a callback that sets the same value again ends at once. InputField has no
 * operation, only listeners, and takes its typed input in update() while it holds the focus.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/properties.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"
#include "engine/world.h"

namespace wordsky {
namespace {

// Counts characters by skipping continuation bytes, those of the form 10xxxxxx, so the two bytes
// of "é" count as one.
std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Cuts just before the byte that starts the first character too many, so none is split: for "aéb"
// and 2 it returns the first three bytes.
std::string utf8Prefix(const std::string& s, std::size_t chars) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

void dropLastCharacter(std::string& s) {
    // Pops continuation bytes until the byte that starts the character is gone too.
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// Template bindings were checked against the scene controller when the template was
// built; the controller is looked up again when the control fires, unless code bound the
// control to a table of its own.
void callOperation(Component& c, const OperationTable* table, const OperationRef& ref,
                   const std::string& arg) {
    if (ref.empty()) return;
    const OperationTable* ops = table;
    if (!ops && c.hasWorld()) {
        if (auto* controller = c.world().sceneController()) ops = &controller->operations();
    }
    if (!ops || !ops->call(ref.name, arg))
        log().warn("operation \"{}\" is not available", ref.name);
}

}  // namespace

// ---- Button ----

void Button::configure(Properties& p, const std::vector<TemplateElement>&) {
    operation_ = p.operation("onClick");
    interactable_ = p.boolean("interactable", interactable_);
}

void Button::bind(const OperationTable* table, OperationRef ref) {
    table_ = table;
    operation_ = std::move(ref);
}

void Button::click() {
    if (!interactable_ || !isActiveAndEnabled()) return;
    callOperation(*this, table_, operation_, operation_.argument);
    onClick_.invoke();
}

// ---- Toggle ----

void Toggle::configure(Properties& p, const std::vector<TemplateElement>&) {
    operation_ = p.operation("onValueChanged");
    isOn_ = p.boolean("isOn", isOn_);
    group_ = p.boolean("group", group_);
    interactable_ = p.boolean("interactable", interactable_);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!interactable_) return;
    if (group_ && isOn_) return;  // one of a group stays on
    setIsOn(!isOn_);
}

void Toggle::setIsOn(bool on, bool notify) {
    if (on == isOn_) return;
    isOn_ = on;
    if (on && group_ && node().parent()) {
        for (const auto& sibling : node().parent()->children()) {
            auto* other = sibling->getComponent<Toggle>();
            // Switching off goes no further, since only switching on visits the siblings. Their
            // callbacks run before this toggle's own, when isOn_ is already set.
            if (other && other != this && other->group_) other->setIsOn(false, notify);
        }
    }
    if (!notify) return;
    callOperation(*this, table_, operation_, on ? "true" : "false");
    onValueChanged_.invoke(on);
}

// ---- Slider ----

void Slider::configure(Properties& p, const std::vector<TemplateElement>&) {
    operation_ = p.operation("onValueChanged");
    min_ = p.number("min", min_);
    max_ = p.number("max", max_);
    wholeNumbers_ = p.boolean("wholeNumbers", wholeNumbers_);
    value_ = std::clamp(p.number("value", value_), std::min(min_, max_), std::max(min_, max_));
    interactable_ = p.boolean("interactable", interactable_);
}

void Slider::onPointerDown(const PointerEvent& e) {
    if (interactable_) setFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
    if (interactable_) setFromPointer(e.position);
}

void Slider::setValue(float value, bool notify) {
    // std::clamp needs its bounds in order, and a slider may have min above max, falling from left
    // to right.
    value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    if (wholeNumbers_) value = std::round(value);
    if (value == value_) return;
    value_ = value;
    if (!notify) return;
    // std::to_string() writes six decimals, so 3 arrives as "3.000000".
    callOperation(*this, table_, operation_, std::to_string(value));
    onValueChanged_.invoke(value);
}

float Slider::normalizedValue() const {
    return max_ == min_ ? 0.0f : (value_ - min_) / (max_ - min_);
}

void Slider::setFromPointer(Vec2 position) {
    const Rect r = ui::screenRect(node());
    if (r.width <= 0) return;
    // A pointer 50 units into a width of 200 gives 0.25; with a range of 0 to 10 that is 2.5,
    // which setValue() rounds to 3 for whole numbers.
    const float t = std::clamp((position.x - r.x) / r.width, 0.0f, 1.0f);
    setValue(min_ + t * (max_ - min_));
}

// ---- Dropdown ----

void Dropdown::configure(Properties& p, const std::vector<TemplateElement>& children) {
    operation_ = p.operation("onValueChanged");
    options_ = p.list("options");
    // Child options follow those of the options attribute; one without a text attribute becomes an
    // empty row.
    for (const auto& child : children) {
        if (child.tag != "option") throw TemplateError("<Dropdown> holds only <option> elements");
        auto it = child.attributes.find("text");
        options_.push_back(it == child.attributes.end() ? "" : it->second);
    }
    value_ = p.integer("value", value_);
    interactable_ = p.boolean("interactable", interactable_);
}

float Dropdown::rowHeight() const {
    const Rect r = ui::screenRect(node());
    // The fallback keeps optionAt() from dividing by zero.
    return r.height > 0 ? r.height : 100.0f;
}

Rect Dropdown::openListRect() const {
    const Rect r = ui::screenRect(node());
    const float height = rowHeight() * static_cast<float>(options_.size());
    // Screen y grows upward from the bottom edge.
    const float roomBelow = r.y;
    const float roomAbove = Canvas::kReferenceResolution.y - (r.y + r.height);
    // With the control at y 300, height 100 and five options, the list needs 500 but has 300 below
    // and 1520 above, so it opens upward from y 400. If neither side fits it, the larger one is
    // taken, and below wins a tie.
    const bool below = height <= roomBelow || roomBelow >= roomAbove;
    return {r.x, below ? r.y - height : r.y + r.height, r.width, height};
}

int Dropdown::optionAt(Vec2 point) const {
    const Rect list = openListRect();
    if (!list.contains(point)) return -1;
    // Rows count down from the top edge: in a list from y 400 to 900 with rows of 100, a point at
    // 750 gives 1, the second option. The clamp catches the bottom edge, where the quotient equals
    // the number of options.
    const int index = static_cast<int>((list.y + list.height - point.y) / rowHeight());
    return std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
}

void Dropdown::onPointerClick(const PointerEvent& e) {
    if (!interactable_) return;
    if (!expanded_) {
        expanded_ = true;
        return;
    }
    // A click on the open list closes it in either case; outside the options the value stays.
    expanded_ = false;
    if (const int index = optionAt(e.position); index >= 0) setValue(index);
}

void Dropdown::setOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    // Moves a selection past the new end to the last option without telling listeners.
    if (value_ >= static_cast<int>(options_.size()))
        value_ = options_.empty() ? 0 : static_cast<int>(options_.size()) - 1;
}

void Dropdown::setValue(int index, bool notify) {
    if (options_.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(options_.size()) - 1);
    if (index == value_) return;
    value_ = index;
    if (!notify) return;
    callOperation(*this, table_, operation_, std::to_string(index));
    onValueChanged_.invoke(index);
}

// ---- InputField ----

void InputField::configure(Properties& p, const std::vector<TemplateElement>&) {
    placeholder_ = p.string("placeholder", placeholder_);
    characterLimit_ = p.integer("characterLimit", characterLimit_);
    interactable_ = p.boolean("interactable", interactable_);
    // Comes after characterLimit_ is read, because setText() cuts the text to it.
    setText(p.string("text", text_));
}

void InputField::setText(const std::string& text) {
    std::string next = text;
    if (characterLimit_ > 0 && utf8Length(next) > static_cast<std::size_t>(characterLimit_)) {
        next = utf8Prefix(next, static_cast<std::size_t>(characterLimit_));
    }
    if (next == text_) return;
    text_ = std::move(next);
    ++version_;
    onValueChanged_.invoke(text_);
}

bool InputField::focused() const {
    return hasWorld() && world().uiEvents().focusedInput() == this;
}

void InputField::onPointerClick(const PointerEvent&) {
    if (interactable_) world().uiEvents().focus(this);
}

void InputField::onDestroy() {
    // The focus refers to this field by pointer, so it is released before the field goes away.
    if (focused()) world().uiEvents().focus(nullptr);
}

void InputField::update() {
    if (!focused()) return;
    Input& input = world().input();
    if (!input.textThisFrame().empty()) setText(text_ + input.textThisFrame());
    if (input.keyPressedThisFrame(Key::Backspace) && !text_.empty()) {
        // Works on a copy because setText() compares with text_: shortened in place, the two would
        // be equal, and neither version_ nor the listeners would learn of the change.
        std::string shorter = text_;
        dropLastCharacter(shorter);
        setText(shorter);
    }
    if (input.keyPressedThisFrame(Key::Enter)) {
        // Focus is released before the listeners run, so a listener that focuses another field, or
        // this one again, keeps its choice.
        world().uiEvents().focus(nullptr);
        onEndEdit_.invoke(text_);
    }
}

}  // namespace wordsky
