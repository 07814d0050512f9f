#pragma once

#include <string>
#include <string_view>

namespace wordsky {

class Node;
class World;

/// Lays tiles out three to a row inside a list container, below the container's heading.
/// Rows are instances of a row template stacked downwards from the heading's bottom edge and
/// numbered from 1 after the template's name ("CategoryRow1", "CategoryRow2" ...); a
/// tile sits in the middle of its third of the row at the tile template's own size. The
/// container's height grows with the rows, so that a scroll view over it reaches the last
/// one. The container and the heading are anchored to the top of their parents.
class TileGrid {
  public:
    static constexpr int kTilesPerRow = 3;

    /// Starts an empty grid in `container`. `heading` names the child that stays above the
    /// rows; without one the rows start at the container's top.
    TileGrid(World& world, Node& container, std::string_view heading, std::string rowTemplate);

    /// A new tile from `tileTemplate`: the 1st, 4th, 7th ... tile opens a new row. Null (and a
    /// line logged by the world) when a template cannot be built.
    Node* add(const std::string& tileTemplate);

    /// Destroys every child of `container` except the one called `keep`.
    static void clear(Node& container, std::string_view keep);

  private:
    World& world_;
    Node& container_;
    std::string rowTemplate_;
    float top_ = 0.0f;
    Node* row_ = nullptr;
    int rows_ = 0;
    int tiles_ = 0;
};

}  // namespace wordsky
