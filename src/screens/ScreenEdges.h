// The title's and the mode select's pictures that belong at the edges of the screen, on
// screens of any shape (the view shows more than the canvas on screens taller than 16:9 or
// wider than 4:3; platform/GLView.h).
#pragma once

namespace stage {
class Node;
}

// Raises a picture whose top edge belongs at the top of the screen (a heading band) on screens
// whose safe rectangle reaches above the canvas (taller than 16:9): by as much as it reaches,
// so that the picture keeps the place under the top edge it has at 16:9. Elsewhere it stays as
// laid out.
void raiseToScreenTop(stage::Node* picture);
