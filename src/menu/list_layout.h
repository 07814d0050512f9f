#pragma once

#include <string_view>

namespace wordsky {

class Node;

/// Lays the shown children of `container` out one under the other from its top, each at its
/// own height and `gap` apart (centred across unless a child stretches); hidden and destroyed
/// children take no room. The child called `heading`, if any, stays where the template put it
/// and the others start `gap` below it. The container's height becomes what they need, so that
/// a scroll view over it reaches the last one. The children and the container are anchored to
/// the top of their parents (their heights are their layout sizes).
void stackDown(Node& container, float gap, std::string_view heading = {});

/// Lays the shown children of `container` out side by side from its left edge, each at its
/// own width, `gap` apart and centred up and down. The container keeps its size.
void stackAcross(Node& container, float gap);

}  // namespace wordsky
