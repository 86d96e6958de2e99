#include "web/WebStore.h"

#include <emscripten.h>

#include "platform/UserDefault.h"

namespace web {

namespace {

// The write runs after the frame that made the change; several changes share one write.
EM_JS(void, requestStoreWrite, (), {
    if (typeof Module.quorrinSyncStore === 'function') Module.quorrinSyncStore();
});

EM_JS(int, folderIsPersistent, (), {
    return Module.quorrinStorage && Module.quorrinStorage.persistent ? 1 : 0;
});

}  // namespace

void startStoreWrites() { stage::UserDefault::setCommitListener([] { requestStoreWrite(); }); }

bool storeIsPersistent() { return folderIsPersistent() && stage::UserDefault::getInstance()->isPersistent(); }

}  // namespace web
