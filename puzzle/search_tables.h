// puzzle/search_tables.h — the tables the solver's search grows, under one bound on their bytes.
//
// SearchBudget counts the bytes of every table of one search. Each table asks it before it
// grows, for the whole new allocation (a table that is copied into a larger one holds both for
// a moment, and both are counted then), and gives back what it frees; a growth the budget
// cannot take is refused, and the search ends there, out of budget. So the memory a search
// holds never passes the budget, whatever the level. ChunkedRecords stores records in fixed
// chunks that never move (no copy on growth); BudgetedList is a doubling list; StateTable maps
// states to node numbers.
// Owns only its tables; depends on the standard library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace puzzle {

class SearchBudget {
public:
    explicit SearchBudget(std::size_t maxBytes) : max_(maxBytes) {}
    // Counts `bytes` more when the budget holds them; false (and nothing counted) when not.
    bool Take(std::size_t bytes) {
        if (bytes > max_ - used_) {
            refused_ = true;
            return false;
        }
        used_ += bytes;
        peak_ = std::max(peak_, used_);
        return true;
    }
    void Give(std::size_t bytes) { used_ -= std::min(bytes, used_); }
    // A growth was refused: the search is out of budget.
    bool refused() const { return refused_; }
    std::size_t used() const { return used_; }
    // The most counted at once.
    std::size_t peak() const { return peak_; }

private:
    std::size_t max_, used_ = 0, peak_ = 0;
    bool refused_ = false;
};

// Records of `width` elements each, in chunks of kPerChunk records that never move (a growth
// adds a chunk and copies nothing).
template <class T>
class ChunkedRecords {
public:
    static constexpr std::size_t kPerChunk = 4096;
    ChunkedRecords(std::size_t width, SearchBudget& budget) : width_(width), budget_(budget) {}
    ~ChunkedRecords() { budget_.Give(chunks_.size() * ChunkBytes() + chunks_.capacity() * sizeof(Chunk)); }
    ChunkedRecords(const ChunkedRecords&) = delete;
    ChunkedRecords& operator=(const ChunkedRecords&) = delete;
    std::size_t size() const { return size_; }
    T* record(std::size_t i) { return chunks_[i / kPerChunk].get() + (i % kPerChunk) * width_; }
    const T* record(std::size_t i) const { return chunks_[i / kPerChunk].get() + (i % kPerChunk) * width_; }
    T& operator[](std::size_t i) { return *record(i); }
    // Room for one more record, or null (adding nothing) when the budget cannot take a chunk.
    T* Add() {
        if (size_ == chunks_.size() * kPerChunk && !AddChunk()) return nullptr;
        return record(size_++);
    }

private:
    using Chunk = std::unique_ptr<T[]>;
    std::size_t ChunkBytes() const { return kPerChunk * width_ * sizeof(T); }
    bool AddChunk() {
        std::size_t listGrowth = 0;
        if (chunks_.size() == chunks_.capacity()) listGrowth = std::max<std::size_t>(8, chunks_.capacity() * 2);
        if (!budget_.Take(ChunkBytes() + listGrowth * sizeof(Chunk))) return false;
        if (listGrowth) {
            budget_.Give(chunks_.capacity() * sizeof(Chunk));
            chunks_.reserve(listGrowth);
        }
        chunks_.push_back(std::make_unique<T[]>(kPerChunk * width_));
        return true;
    }
    std::size_t width_;
    SearchBudget& budget_;
    std::vector<Chunk> chunks_;
    std::size_t size_ = 0;
};

// A list that grows by doubling, each growth counted in the budget before it is made.
template <class T>
class BudgetedList {
public:
    explicit BudgetedList(SearchBudget& budget) : budget_(&budget) {}
    ~BudgetedList() {
        if (budget_) budget_->Give(items_.capacity() * sizeof(T));
    }
    BudgetedList(BudgetedList&& o) noexcept : budget_(o.budget_), items_(std::move(o.items_)) { o.budget_ = nullptr; }
    BudgetedList(const BudgetedList&) = delete;
    BudgetedList& operator=(const BudgetedList&) = delete;
    bool empty() const { return items_.empty(); }
    const T& back() const { return items_.back(); }
    void pop_back() { items_.pop_back(); }
    // False, adding nothing, when the budget cannot take the growth.
    bool push_back(const T& v) {
        if (items_.size() == items_.capacity()) {
            const std::size_t old = items_.capacity(), grown = std::max<std::size_t>(16, old * 2);
            if (!budget_->Take(grown * sizeof(T))) return false;
            items_.reserve(grown);
            budget_->Give(old * sizeof(T));
        }
        items_.push_back(v);
        return true;
    }

private:
    SearchBudget* budget_;
    std::vector<T> items_;
};

// Node numbers keyed by their states (`width` numbers each): the keys in chunks, and an
// open-addressing index of them that doubles.
class StateTable {
public:
    // The index starts with 1024 slots; the budget must hold them (else every Find fails).
    StateTable(std::size_t width, SearchBudget& budget) : width_(width), budget_(budget), keys_(width, budget) {
        if (budget_.Take(1024 * sizeof(std::int32_t))) table_.assign(1024, -1);
    }
    ~StateTable() { budget_.Give(table_.capacity() * sizeof(std::int32_t)); }
    StateTable(const StateTable&) = delete;
    StateTable& operator=(const StateTable&) = delete;
    std::size_t size() const { return keys_.size(); }
    const std::uint16_t* key(std::int32_t n) const { return keys_.record(static_cast<std::size_t>(n)); }
    // The node of `k`, adding it as node size() when new; `added` says which. -1 when `k` is
    // new and the budget cannot take its room.
    std::int32_t Find(const std::uint16_t* k, bool& added) {
        added = false;
        if (table_.empty()) return -1;
        if ((size() + 1) * 2 > table_.size() && !Grow()) return -1;
        std::size_t mask = table_.size() - 1, i = Hash(k) & mask;
        while (table_[i] >= 0) {
            if (std::equal(k, k + width_, key(table_[i]))) return table_[i];
            i = (i + 1) & mask;
        }
        const auto n = static_cast<std::int32_t>(size());
        std::uint16_t* room = keys_.Add();
        if (!room) return -1;
        std::copy(k, k + width_, room);
        table_[i] = n;
        added = true;
        return n;
    }

private:
    std::size_t Hash(const std::uint16_t* k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t i = 0; i < width_; ++i) h = (h ^ k[i]) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    // Doubles the index; the old and the new one are both held while it is rebuilt.
    bool Grow() {
        if (!budget_.Take(table_.size() * 2 * sizeof(std::int32_t))) return false;
        std::vector<std::int32_t> bigger(table_.size() * 2, -1);
        std::size_t mask = bigger.size() - 1;
        for (std::size_t n = 0; n < size(); ++n) {
            std::size_t i = Hash(key(static_cast<std::int32_t>(n))) & mask;
            while (bigger[i] >= 0) i = (i + 1) & mask;
            bigger[i] = static_cast<std::int32_t>(n);
        }
        table_.swap(bigger);
        budget_.Give(bigger.capacity() * sizeof(std::int32_t));
        return true;
    }
    std::size_t width_;
    SearchBudget& budget_;
    ChunkedRecords<std::uint16_t> keys_;
    std::vector<std::int32_t> table_;
};

}  // namespace puzzle
