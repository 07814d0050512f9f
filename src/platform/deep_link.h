#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"

namespace wordsky {

/// Opens the screen a link names: "wordsky://" scene "/" data "/" time stamp, e.g.
/// wordsky://MainMenu/abc/42. Links come from the intent that opened the application (at
/// start and whenever a new one arrives). A link is acted on once per time stamp in a run.
/// A link that arrives before the player has logged in waits until the login is over, so
/// that no link skips the consent or reaches a screen the server knows no player for.
class DeepLink : public Component {
  public:
    /// The scheme the application registers for its links.
    static constexpr const char* kScheme = "wordsky";

    std::string typeName() const override { return "DeepLink"; }
    void start() override;
    void update() override;

    /// Reads the data of the current intent, trims it, and processes it when not empty.
    void getDeepLink();
    /// Acts on `link`: loads its scene directly (after dropping the scene's session handlers)
    /// unless the link is malformed, names no screen of the application, or has the time stamp
    /// of the last link acted on.
    void processDeepLink(const std::string& link);

    // The last link read and its parts.
    std::string url;
    std::vector<std::string> data;
    std::string path;
    std::string getData;
    std::string date;
    std::string last_deeplink_time = "-1";

    /// A link held until the login is over.
    const std::optional<std::string>& waitingLink() const { return waiting_; }

  private:
    bool loginIsOver() const;
    std::optional<std::string> waiting_;
};

}  // namespace wordsky
