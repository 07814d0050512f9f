#pragma once

#include <array>
#include <optional>

#include "engine/math.h"

namespace wordsky {

class Body2D;
class Node;
class NodeBinder;
class Random;
class SpriteRenderer;
class SpriteTouch;
class World;

/// The three word pictures of a round ("Img1" to "Img3", places 1 to 3 from left to right),
/// as the single-player and the duel screens fly them: they wait shrunk below the board, are
/// pushed up against a weak gravity, fall back, and answer to a tap on what shows of them.
class FlyingPictures {
  public:
    /// Picture 1 below this horizontal scale has not grown in yet.
    static constexpr float kGrownScale = 0.075f;
    /// Where the pictures wait and the height below which all three make a miss.
    static constexpr float kStartY = -6.5f;
    static constexpr float kMissY = -6.0f;
    static constexpr float kMinPush = 200.0f;
    static constexpr float kMaxPush = 300.0f;

    struct Picture {
        Node* node = nullptr;
        Body2D* body = nullptr;
        SpriteRenderer* sprite = nullptr;
        SpriteTouch* touch = nullptr;
    };

    /// Binds the three pictures with their body, sprite, touch record and collider.
    void bind(const NodeBinder& nodes);

    /// The picture at place 1 to 3.
    Picture& at(int place) { return pictures_[place - 1]; }
    const Picture& at(int place) const { return pictures_[place - 1]; }
    std::array<Picture, 3>& all() { return pictures_; }

    /// Back below the board, still and shrunk, each at a random spot of its place.
    void reset(Random& random);
    /// Pushes the three up with `gravityScale`; the last push drawn.
    float launch(Random& random, float gravityScale);

    bool grown() const;
    /// All three fell back below the board: the round was missed.
    bool allFell() const;

    /// The place (1 to 3) of the picture under `screenPoint`, or 0; a tap that lands on the
    /// interface (a button, a popup) is the interface's.
    int placeAt(World& world, Vec2 screenPoint) const;
    /// A world point where a tap reaches the picture at `place`: its centre, or where it shows
    /// beside a picture lying over it. Nullopt while another covers it whole.
    std::optional<Vec2> tapPointOf(World& world, int place) const;

  private:
    std::array<Picture, 3> pictures_;
};

}  // namespace wordsky
