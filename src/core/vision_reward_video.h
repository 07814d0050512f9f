#pragma once

namespace wordsky {

/// The rewarded video that buys vision energy, as the ad service offers it: requested when the
/// camera screen opens, shown by its add-energy buttons. A watched video makes the ad service
/// emit "addVisionForAdd"; the server then sends the new balance. The screen works without one
/// (no video is offered), as with an ad that never loads.
class VisionRewardVideo {
  public:
    static constexpr const char* kServiceName = "VisionRewardVideo (the vision energy video)";
    virtual ~VisionRewardVideo() = default;
    /// Loads the video for the next show.
    virtual void requestAddVision() = 0;
    /// Shows the video if it has loaded; otherwise nothing happens.
    virtual void showAddVision() = 0;
};

}  // namespace wordsky
