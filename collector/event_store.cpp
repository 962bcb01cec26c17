#include "collector/event_store.h"

namespace collector {

std::unique_ptr<EventStore> OpenStore(const std::string& url) {
    if (url.rfind("sqlite:", 0) == 0) {
        std::string path = url.substr(7);
        if (path.empty()) throw StoreError("--db sqlite:PATH needs a file name");
        return OpenSqliteStore(path);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgresStore(url);
    // The value is not echoed: it may hold a password.
    throw StoreError("--db must be sqlite:PATH or postgresql://...");
}

}  // namespace collector
