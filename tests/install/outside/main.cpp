// Uses the installed engine and toolkit: a headless engine, a value and a message.
#include <iostream>

#include "engine/core/build_info.h"
#include "engine/core/engine.h"
#include "toolkit/message.h"
#include "toolkit/value.h"

int main() {
    engine::Engine e;
    toolkit::Value<int> score(1);
    toolkit::Message<int> scored;
    int heard = 0;
    auto hear = [&heard](int v) { heard = v; };
    scored.AddListener(hear);
    score.AddChangeListener([&scored](int v) { scored.Send(v); });
    score.Set(5);
    std::cout << "outside " << engine::BuildVersion() << " heard " << heard << "\n";
    return heard == 5 ? 0 : 1;
}
