// puzzle/search_tables.h — the tables the solver's search grows, under one bound on their bytes.
//
// SearchBudget counts the bytes of every table of one search. Each table asks it before it
// grows, for the whole new allocation (a table that is copied into a larger one holds both for
// a moment, and both are counted then), and gives back what it frees; a growth the budget
// cannot take is refused, and the search ends there, out of budget. So the memory a search
// holds never passes the budget, whatever the level. ChunkedRecords stores records in fixed
// chunks that never move (no copy on growth); BudgetedList is a doubling list; StateTable maps
// states to node numbers. SlideSearch is the search that both models of a board (the unit grid
// and the board's own casts) run over these tables, a slice at a time.
// Owns only its tables; depends on the standard library.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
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

// The fewest-slides search over a model of the board, stepped a slice at a time (Advance) so
// that a caller with a frame to keep can spread it over many frames. A board is a key of
// `Model::width()` numbers, kGone (0xFFFF) for every number of a block that left; the board
// with every number kGone is empty. Leaving costs nothing and a slide costs one: A* over the
// slides, with Model::MustSlide (blocks that must slide at least once more) as its bound, in
// buckets by slides + bound, the newest first within a bucket so leaves run ahead.
//
// The model gives, for a key:
//   std::size_t width() const;                        numbers per key
//   int MustSlide(const std::uint16_t* key, SearchBudget&);   a lower bound on the slides left
//   void Expand(const std::uint16_t* key, bool slides, std::vector<Move>& moves, std::vector<std::uint16_t>& children);
//       every move from the board with the board after it (width() numbers each, in order),
//       or, where a block can leave, only that one leave (taking out is never worse); without
//       `slides` (the search may slide no more), only that leave, if any;
//   static bool Slides(const Move&);                  false for a leave.
template <class Model>
class SlideSearch {
public:
    using MoveT = typename Model::Move;
    static constexpr std::uint16_t kGone = 0xFFFF;
    enum class Status { Running, Found, Exhausted, OutOfBudget, Cancelled };

    // From `start`, with at most `maxSlides` slides (INT_MAX: no bound), storing at most
    // `maxNodes` boards in `maxBytes` of tables; `cancel`, when set, stops it at its next board.
    // Out of budget, it looks for a quick way of at most `quickMoves` moves (see QuickWay).
    SlideSearch(Model& model, const std::vector<std::uint16_t>& start, int maxSlides, int quickMoves, std::int64_t maxNodes,
                std::size_t maxBytes, const std::atomic<bool>* cancel)
        : model_(model),
          width_(start.size()),
          maxSlides_(maxSlides),
          maxNodes_(maxNodes),
          cancel_(cancel),
          budget_(maxBytes),
          table_(start.size(), budget_),
          nodes_(1, budget_) {
        quick_.at = start;
        quick_.limit = quickMoves < 0 ? 4 * static_cast<int>(width_) + 16 : quickMoves;
        bool added = false;
        if (table_.Find(start.data(), added) == 0) AddNode({-1, MoveT{}, 0, false});
        if (Empty(start.data())) {
            goal_ = 0;
            status_ = Status::Found;
        } else if (nodes_.size() == 1) {
            Push(0, model_.MustSlide(start.data(), budget_));
        }
        if (status_ == Status::Running && budget_.refused()) OutOfBudget();
    }
    SlideSearch(const SlideSearch&) = delete;
    SlideSearch& operator=(const SlideSearch&) = delete;

    // Expands at most `boards` boards; true once the search has ended (status() says how).
    bool Advance(std::int64_t boards) {
        for (; boards > 0 && (status_ == Status::Running || quick_.running); --boards)
            if (status_ == Status::Running) ExpandNext();
            else QuickStep();
        return status_ != Status::Running && !quick_.running;
    }
    Status status() const { return status_; }
    std::int64_t nodes() const { return static_cast<std::int64_t>(table_.size()); }
    std::size_t peakBytes() const { return budget_.peak(); }
    std::size_t width() const { return width_; }

    // The way found (Found): the moves from the start to the empty board.
    std::vector<MoveT> Path() {
        std::vector<MoveT> path;
        for (std::int32_t i = goal_; i >= 0 && nodes_[static_cast<std::size_t>(i)].parent >= 0;
             i = nodes_[static_cast<std::size_t>(i)].parent)
            path.push_back(nodes_[static_cast<std::size_t>(i)].move);
        std::reverse(path.begin(), path.end());
        return path;
    }

    // A search out of budget (OutOfBudget) goes on, in the same slices, to look for a quick
    // way through within `quickMoves` moves (-1: 4 per number of the key and 16 more): a leave
    // whenever there is one, else the first slide after which something can leave. Empty when
    // it finds none.
    const std::vector<MoveT>& QuickWay() const { return quick_.path; }

private:
    struct Node {
        std::int32_t parent;
        MoveT move;
        int slides;
        bool done;
    };
    bool Empty(const std::uint16_t* k) const {
        return std::all_of(k, k + width_, [](std::uint16_t a) { return a == kGone; });
    }
    bool AddNode(const Node& node) {
        Node* room = nodes_.Add();
        if (room) *room = node;
        return room != nullptr;
    }
    bool Push(std::int32_t node, int f) {
        const auto at = static_cast<std::size_t>(f);
        if (at >= buckets_.size()) {
            if (!budget_.Take((at + 1 - buckets_.size()) * sizeof(BudgetedList<std::int32_t>))) return false;
            while (buckets_.size() <= at) buckets_.emplace_back(budget_);
        }
        return buckets_[at].push_back(node);
    }
    // Takes the next board of the lowest bucket and stores the boards its moves reach.
    void ExpandNext() {
        while (bucket_ < buckets_.size() && buckets_[bucket_].empty()) ++bucket_;
        if (bucket_ >= buckets_.size()) {
            status_ = Status::Exhausted;
            return;
        }
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) {
            status_ = Status::Cancelled;
            return;
        }
        const std::int32_t at = buckets_[bucket_].back();
        buckets_[bucket_].pop_back();
        if (nodes_[static_cast<std::size_t>(at)].done) return;
        const std::uint16_t* k = table_.key(at);
        key_.assign(k, k + width_);
        if (static_cast<std::size_t>(nodes_[static_cast<std::size_t>(at)].slides + model_.MustSlide(key_.data(), budget_)) != bucket_)
            return;  // a stale entry
        nodes_[static_cast<std::size_t>(at)].done = true;
        const int slides = nodes_[static_cast<std::size_t>(at)].slides;
        model_.Expand(key_.data(), slides < maxSlides_, moves_, children_);
        bool added = false;
        for (std::size_t i = 0; i < moves_.size(); ++i) {
            const MoveT& m = moves_[i];
            const bool slide = Model::Slides(m);
            if (slide && slides + 1 > maxSlides_) continue;
            const std::uint16_t* child = children_.data() + i * width_;
            const std::int32_t c = table_.Find(child, added);
            const int cost = slides + (slide ? 1 : 0);
            if (c < 0 || (added && !AddNode({at, m, cost, false}))) break;  // out of budget
            if (!added) {
                Node& seen = nodes_[static_cast<std::size_t>(c)];
                if (seen.done || seen.slides <= cost) continue;
                seen = {at, m, cost, false};
            }
            if (Empty(child)) {
                goal_ = c;  // reached by a leave from an open board of the lowest bound: the fewest
                status_ = Status::Found;
                return;
            }
            const int h = model_.MustSlide(child, budget_);
            if (maxSlides_ != INT_MAX && cost + h > maxSlides_) continue;
            if (!Push(c, cost + h)) break;
        }
        if (static_cast<std::int64_t>(table_.size()) > maxNodes_ || budget_.refused()) OutOfBudget();
    }
    void OutOfBudget() {
        status_ = Status::OutOfBudget;
        quick_.running = true;
    }
    // One board of the quick way: the board it stands on, or the board after one of its slides.
    void QuickStep() {
        Quick& q = quick_;
        if (Empty(q.at.data())) {
            q.running = false;  // through
            return;
        }
        if (!q.expanded) {
            if (static_cast<int>(q.path.size()) >= q.limit) return QuickFails();
            model_.Expand(q.at.data(), true, q.moves, q.children);
            q.expanded = true;
            q.next = 0;
            if (q.moves.empty()) return QuickFails();
            if (!Model::Slides(q.moves[0])) QuickTake(0);
            return;
        }
        if (q.next >= q.moves.size()) return QuickFails();
        const std::size_t i = q.next++;
        model_.Expand(q.children.data() + i * width_, true, q.after, q.later);
        if (!q.after.empty() && !Model::Slides(q.after[0])) QuickTake(i);
    }
    void QuickTake(std::size_t i) {
        Quick& q = quick_;
        q.path.push_back(q.moves[i]);
        const std::uint16_t* c = q.children.data() + i * width_;
        q.at.assign(c, c + width_);
        q.expanded = false;
    }
    void QuickFails() {
        quick_.path.clear();
        quick_.running = false;
    }

    Model& model_;
    std::size_t width_;
    int maxSlides_;
    std::int64_t maxNodes_;
    const std::atomic<bool>* cancel_;
    SearchBudget budget_;
    StateTable table_;
    ChunkedRecords<Node> nodes_;
    std::vector<BudgetedList<std::int32_t>> buckets_;
    std::size_t bucket_ = 0;
    std::int32_t goal_ = -1;
    Status status_ = Status::Running;
    std::vector<std::uint16_t> key_, children_;
    std::vector<MoveT> moves_;
    // The quick way's walk: where it stands, its moves there and their boards, the next slide
    // to look behind, and the boards after that one.
    struct Quick {
        bool running = false, expanded = false;
        int limit = 0;
        std::vector<std::uint16_t> at, children, later;
        std::vector<MoveT> path, moves, after;
        std::size_t next = 0;
    } quick_;
};

}  // namespace puzzle
