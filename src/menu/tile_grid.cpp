/*
 * Builds a list three tiles at a time. The constructor turns the heading's bottom edge into the
 * starting offset, and add() then opens a row whenever the tile count is a multiple of
 * kTilesPerRow, places the tile in it and resizes the container. Tiles join the row opened last,
 * so an instance only appends. The static clear() resets none of an instance's counts, so a
 * refilled container needs a new TileGrid.
 */
#include "menu/tile_grid.h"

#include <algorithm>
#include <vector>

#include "engine/node.h"
#include "engine/world.h"

namespace wordsky {
namespace {

/// How far below its parent's top edge a top-anchored element ends.
float bottomEdge(const Node& element) {
    const RectTransform& r = element.rect;
    // With y = -10, a pivot of 1 and a height of 80, the result is -(-10 - 80) = 90.
    return -(r.anchoredPosition.y - r.pivot.y * r.sizeDelta.y);
}

}  // namespace

TileGrid::TileGrid(World& world, Node& container, std::string_view heading, std::string rowTemplate)
    : world_(world), container_(container), rowTemplate_(std::move(rowTemplate)) {
    if (Node* head = heading.empty() ? nullptr : container.child(heading))
        top_ = std::max(0.0f, bottomEdge(*head));
    container_.rect.sizeDelta.y = top_;
}

Node* TileGrid::add(const std::string& tileTemplate) {
    if (tiles_ % kTilesPerRow == 0) {
        row_ = world_.instantiate(rowTemplate_, container_);
        if (!row_) return nullptr;
        const float height = row_->rect.sizeDelta.y;
        row_->rect.anchorMin = {0.0f, 1.0f};
        row_->rect.anchorMax = {1.0f, 1.0f};
        row_->rect.pivot = {0.5f, 1.0f};
        // Each offset is the row's own height times the rows before it, so the rows must share one
        // height: with top_ 90 and height 200, the third row starts at -490.
        row_->rect.anchoredPosition = {0.0f, -(top_ + static_cast<float>(rows_) * height)};
        ++rows_;
        // Numbered, so that a script or a test can name each row by its path.
        row_->setName(row_->name() + std::to_string(rows_));
        container_.rect.sizeDelta.y = top_ + static_cast<float>(rows_) * height;
    }
    if (!row_) return nullptr;
    Node* tile = world_.instantiate(tileTemplate, *row_);
    if (!tile) return nullptr;
    const float slot = static_cast<float>(tiles_ % kTilesPerRow);
    // Centres of the thirds: slots 0, 1 and 2 give 1/6, 3/6 and 5/6 of the row's width.
    const float x = (2.0f * slot + 1.0f) / (2.0f * kTilesPerRow);
    tile->rect.anchorMin = {x, 0.5f};
    tile->rect.anchorMax = {x, 0.5f};
    tile->rect.pivot = {0.5f, 0.5f};
    tile->rect.anchoredPosition = {0.0f, 0.0f};
    ++tiles_;
    return tile;
}

void TileGrid::clear(Node& container, std::string_view keep) {
    // Gathered first, so no child is destroyed while the list is being walked.
    std::vector<Node*> doomed;
    for (const auto& child : container.children()) {
        if (child->name() != keep && !child->isDestroyed()) doomed.push_back(child.get());
    }
    for (Node* child : doomed) child->destroy();
}

}  // namespace wordsky
