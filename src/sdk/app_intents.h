#pragma once

#include <functional>
#include <string>

namespace wordsky::sdk {

/// The intents that open the application: the data string (a link) of the one that started
/// or last reopened it. Threads: main thread only; the listener runs inside poll().
class AppIntents {
  public:
    virtual ~AppIntents() = default;
    /// The data string of the current intent; "" when it carries none.
    virtual std::string currentIntentData() const = 0;
    /// `listener` runs whenever a new intent has arrived (its data is then current).
    virtual void setOnNewIntent(std::function<void()> listener) = 0;
    /// Delivers the arrivals that are due. Call once per frame.
    virtual void poll() = 0;
};

/// Desktop intents: the link given on the command line (`wordsky wordsky://...`) and the
/// links a second start hands to the running client arrive through deliver().
class DesktopAppIntents final : public AppIntents {
  public:
    std::string currentIntentData() const override { return data_; }
    void setOnNewIntent(std::function<void()> listener) override {
        listener_ = std::move(listener);
    }
    void poll() override;

    /// Makes `data` the current intent's data and announces it at the next poll().
    void deliver(std::string data);

  private:
    std::string data_;
    bool pending_ = false;
    std::function<void()> listener_;
};

}  // namespace wordsky::sdk
