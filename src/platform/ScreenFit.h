// Backgrounds and dims that reach every edge of the screen, whatever its shape.
//
// The view keeps the canvas whole on screens taller than 16:9 or wider than 4:3 and shows
// more than the canvas around it (GLView.h). A picture made for the canvas then falls short of
// the screen's edges; these helpers extend such a node, in its parent's space, to cover the
// visible rectangle. A node that already covers it is left exactly as it is, so nothing moves
// on the shapes from 4:3 to 16:9.
#pragma once

#include "platform/Types.h"

namespace stage {

class Node;

// The visible rectangle (the whole screen) in the space of `parent`: what a child of
// `parent` must cover to reach every edge. Without a parent, in design points.
Rect visibleRectIn(const Node* parent);

// How a node is made to cover the screen: scaled alike on both axes about the centre of the
// area (a picture keeps its shape and its middle stays in the middle), or stretched on each
// axis (a plain dim or colour).
enum class Cover { KeepShape, Stretch };

// Extends `node` (a sprite with its anchor anywhere, unrotated) so that it covers `area`,
// given in its parent's space; never shrinks it. Does nothing when it covers it already.
void extendToCover(Node* node, const Rect& area, Cover how);

// The same for the visible rectangle in the node's own parent's space; the node must have a
// parent placed where it will be shown.
void extendToScreen(Node* node, Cover how);

// Widens a band (a sprite, unrotated, whose parent is placed where it is shown) to the whole
// width of the screen, keeping its height and its place; a band that spans it is left as it is.
void extendAcrossScreen(Node* band);

}  // namespace stage
