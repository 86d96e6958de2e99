// Finding nodes in a running screen by what they show.
#pragma once

#include <string>
#include <vector>

#include "platform/stage.h"

namespace support {

// Children of a node that are sprites of the given picture (matched on the end of its path).
inline std::vector<stage::Sprite*> spritesOf(stage::Node* parent, const std::string& file) {
    std::vector<stage::Sprite*> found;
    for (stage::Node* child : parent->getChildren()) {
        auto* sprite = dynamic_cast<stage::Sprite*>(child);
        if (!sprite || !sprite->getTexture()) continue;
        const std::string& path = sprite->getTexture()->getPath();
        if (path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0)
            found.push_back(sprite);
    }
    return found;
}

}  // namespace support
