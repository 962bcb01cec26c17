// Save and load of a data object with 1,000 list entries: the JSON text and the binary record
// in memory, the two savers with their files (temporary file, flush to disk, rename), and
// nlohmann-json's own dump and parse of the same content for comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "toolkit/data/binary_format.h"
#include "toolkit/data/json_format.h"
#include "toolkit/data/savers.h"

namespace {

// The JSON text these fields produce is also read by nlohmann-json in BM_Nlohmann_Parse, so the
// field names must equal the keys used in from_json below.
struct Entry {
    std::string name;
    int score = 0;
    float weight = 0;
    bool active = false;

    static toolkit::DataFields<Entry> Fields() {
        return toolkit::DataFields<Entry>("Bench.Entry")
            .Field("name", &Entry::name)
            .Field("score", &Entry::score)
            .Field("weight", &Entry::weight)
            .Field("active", &Entry::active);
    }
};

struct Progress : toolkit::IData {
    int level = 0;
    std::string player;
    std::vector<Entry> entries;

    // Nothing to do: the member initialisers already give a complete, empty object.
    void Init() override {}
    static toolkit::DataFields<Progress> Fields() {
        return toolkit::DataFields<Progress>("Bench.Progress")
            .Field("level", &Progress::level)
            .Field("player", &Progress::player)
            .Field("entries", &Progress::entries);
    }
};

// nlohmann-json's own conversions of the same content, members in the same order.
void to_json(nlohmann::ordered_json& j, const Entry& e) {
    // A braced list of pairs that each start with a string becomes a JSON object; ordered_json
    // keeps the pairs as listed.
    j = nlohmann::ordered_json{{"name", e.name}, {"score", e.score}, {"weight", e.weight}, {"active", e.active}};
}
// Takes plain json, not ordered_json: members are looked up by key, so their order is irrelevant
// when reading. at() throws if a key is missing.
void from_json(const nlohmann::json& j, Entry& e) {
    j.at("name").get_to(e.name);
    j.at("score").get_to(e.score);
    j.at("weight").get_to(e.weight);
    j.at("active").get_to(e.active);
}
void to_json(nlohmann::ordered_json& j, const Progress& p) {
    // The vector is converted element by element through the Entry overload above.
    j = nlohmann::ordered_json{{"level", p.level}, {"player", p.player}, {"entries", p.entries}};
}
void from_json(const nlohmann::json& j, Progress& p) {
    j.at("level").get_to(p.level);
    j.at("player").get_to(p.player);
    p.entries = j.at("entries").get<std::vector<Entry>>();
}

Progress Sample() {
    Progress p;
    p.level = 42;
    p.player = "Benchmark Player";
    // For i = 3 this gives "entry number 3", 111, 0.75 and true. Multiples of 0.25 are exact in
    // binary, so the weights need at most two decimals as text.
    for (int i = 0; i < 1000; ++i)
        p.entries.push_back({"entry number " + std::to_string(i), i * 37, 0.25f * static_cast<float>(i), i % 3 == 0});
    return p;
}

// ---- in memory ----

void BM_JsonText_Write(benchmark::State& state) {
    const Progress p = Sample();
    // The sample is built before the loop, so only the conversion is timed; DoNotOptimize keeps
    // the unused result from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(toolkit::ToJsonText(p));
}
BENCHMARK(BM_JsonText_Write);

void BM_Nlohmann_Dump(benchmark::State& state) {
    const Progress p = Sample();
    // Building the tree from p is timed together with dump(), since ToJsonText also starts from
    // the object.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json(p).dump());
}
BENCHMARK(BM_Nlohmann_Dump);

void BM_JsonText_Read(benchmark::State& state) {
    const std::string text = toolkit::ToJsonText(Sample());
    for (auto _ : state) benchmark::DoNotOptimize(toolkit::FromJsonText<Progress>(text));
}
BENCHMARK(BM_JsonText_Read);

void BM_Nlohmann_Parse(benchmark::State& state) {
    // The same text as in BM_JsonText_Read, so both readers get identical input.
    const std::string text = toolkit::ToJsonText(Sample());
    // Timed up to a filled Progress, not just the parsed tree, to match what FromJsonText returns.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text).get<Progress>());
}
BENCHMARK(BM_Nlohmann_Parse);

void BM_BinaryRecord_Write(benchmark::State& state) {
    const Progress p = Sample();
    for (auto _ : state) benchmark::DoNotOptimize(toolkit::ToBinaryRecord(p));
}
BENCHMARK(BM_BinaryRecord_Write);

void BM_BinaryRecord_Read(benchmark::State& state) {
    const std::string record = toolkit::ToBinaryRecord(Sample());
    for (auto _ : state) benchmark::DoNotOptimize(toolkit::FromBinaryRecord<Progress>(record));
}
BENCHMARK(BM_BinaryRecord_Read);

// ---- with files ----

// An engine whose persistent data directory is a fresh temporary folder.
struct SaveFolder {
    SaveFolder() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/kb_bench_XXXXXX";
        dir = ::mkdtemp(pattern);
        engine.application().persistentDataPath = dir;
    }
    // Runs before the members are destroyed, so the files go while the engine still exists.
    ~SaveFolder() { std::filesystem::remove_all(dir); }
    engine::Engine engine;
    std::string dir;
};

template <class Saver>
void BM_Saver_Save(benchmark::State& state) {
    SaveFolder folder;
    Saver saver;
    const Progress p = Sample();
    for (auto _ : state) saver.Save(p);
}
// Waiting for the disk uses little CPU time, so wall-clock time is what has to be measured here.
BENCHMARK_TEMPLATE(BM_Saver_Save, toolkit::JsonSaver<Progress>)->Name("BM_JsonSaver_Save")->UseRealTime();
BENCHMARK_TEMPLATE(BM_Saver_Save, toolkit::BinarySaver<Progress>)->Name("BM_BinarySaver_Save")->UseRealTime();

template <class Saver>
void BM_Saver_Load(benchmark::State& state) {
    SaveFolder folder;
    Saver saver;
    // One untimed save gives every Load in the loop the same stored data to read.
    saver.Save(Sample());
    for (auto _ : state) benchmark::DoNotOptimize(saver.Load());
}
BENCHMARK_TEMPLATE(BM_Saver_Load, toolkit::JsonSaver<Progress>)->Name("BM_JsonSaver_Load");
BENCHMARK_TEMPLATE(BM_Saver_Load, toolkit::BinarySaver<Progress>)->Name("BM_BinarySaver_Load");

}  // namespace

BENCHMARK_MAIN();
