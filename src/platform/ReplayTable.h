// The table of kept replays, in the settings store's own file: a name and the replay's bytes
// (a StoreTable of the name "replays").
#pragma once

#include "platform/StoreTable.h"

namespace stage {

class ReplayTable {
public:
    static StoreTable* getInstance();              // opens the settings store first
    static void destroyInstance();                 // commits what is queued and closes
};

}  // namespace stage
