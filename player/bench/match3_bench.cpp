// The match-three board's scans (hasMatches, both move counters, findMatches and
// collectMatchedElements) over an 8 x 8 board of elements, against the same scans written as plain
// loops over a std::vector<std::string> of the same full image names.

#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <vornplayer/Match3Scene.h>
#include <yktypes/random.h>

using namespace vornplayer;

namespace {

constexpr int kSide = 8;
const char* const kKinds[] = {"A", "B", "C", "D", "E"};

// The same board for both: kinds drawn with a fixed seed, so it holds a few runs and many moves.
std::vector<std::string> boardNames()
{
    // Seeding on each call makes the sequence repeat, so Board and Plain get the same 64 names
    // although they call this separately.
    yktypes::seedRandom(11);
    std::vector<std::string> names;
    for (int i = 0; i < kSide * kSide; ++i)
        names.push_back(std::string("arena.gem_") + kKinds[yktypes::randomInt() % 5]);
    return names;
}

class Board {
public:
    // Fills the scene's fields directly, with no chapter and without onActivate(), so just what
    // the scans need is set up.
    Board() : scene(nullptr, "Bench", "")
    {
        const std::vector<std::string> names = boardNames();
        scene.imageBase = "arena.gem_";
        scene.negativeKinds = yarray<ystr>{"D", "E"};
        scene.columns = scene.rows = kSide;
        scene.grid = Match3Scene::emptyGrid(kSide, kSide);
        for (int c = 0; c < kSide; ++c)
            for (int r = 0; r < kSide; ++r) {
                auto* element = new Match3Element(ystr::format("gem__%d_%d", c, r),
                                                  vtypes::Rectangle(0.0f, 0.0f, 8.0f, 8.0f), &scene);
                // Names are stored column by column: column 2, row 3 is index 2 * 8 + 3 = 19.
                // Plain::at() uses the same formula, and the two must agree for the boards to be
                // equal.
                element->imageName = names[size_t(c * kSide + r)];
                scene.grid[size_t(c)][size_t(r)] = element;
            }
    }
    // The constructor made the elements with new. They are deleted here while the scene that they
    // point to still exists, as members are destroyed after the destructor's body.
    ~Board()
    {
        for (auto& column : scene.grid)
            for (Match3Element* element : column)
                delete element;
    }
    // A copy would delete the same elements a second time.
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Match3Scene scene;
};

// ---- the reference: the same rules over plain strings, column-major ----

struct Plain {
    std::vector<std::string> names = boardNames();
    std::string imageBase = "arena.gem_";
    std::vector<std::string> negativeKinds = {"D", "E"};

    const std::string& at(int c, int r) const { return names[size_t(c * kSide + r)]; }

    // Collects runs of three or more equal names along one direction; cell maps (line, position)
    // to an index, so rows and columns share the loop.
    template <class Cell>
    void runs(Cell cell, std::vector<std::vector<int>>& groups) const
    {
        std::vector<int> run;
        for (int line = 0; line < kSide; ++line) {
            run.clear();
            // Reset for every line, so a run cannot continue from the end of one line into the
            // next.
            const std::string* previous = nullptr;
            for (int i = 0; i < kSide; ++i) {
                const int index = cell(line, i);
                if (!previous || names[size_t(index)] != *previous)
                    run.clear();
                run.push_back(index);
                previous = &names[size_t(index)];
                // A run enters the list at its third cell and is replaced there as it grows: A A A
                // A gives one group of four, not two groups.
                if (run.size() == 3)
                    groups.push_back(run);
                else if (run.size() > 3)
                    groups.back() = run;
            }
        }
    }
    std::vector<std::vector<int>> findMatches(bool stopAtFirst) const
    {
        std::vector<std::vector<int>> groups;
        runs([](int r, int c) { return c * kSide + r; }, groups);
        // The row pass is completed first; stopAtFirst merely saves the column pass.
        if (stopAtFirst && !groups.empty())
            return groups;
        runs([](int c, int r) { return c * kSide + r; }, groups);
        return groups;
    }
    bool negative(const std::string& name) const
    {
        std::string kind = name;
        // Removes each occurrence of the base, so "arena.gem_D" becomes "D", which is in
        // negativeKinds.
        for (size_t at = kind.find(imageBase); at != std::string::npos; at = kind.find(imageBase, at))
            kind.erase(at, imageBase.size());
        return std::find(negativeKinds.begin(), negativeKinds.end(), kind) != negativeKinds.end();
    }
    // Counts by pattern, not by distinct swap: in the line A A B A, an A above the B counts once
    // for the pair at 0 and 1 and once for the gap between 1 and 3.
    template <class Name>
    int moves(Name name) const
    {
        int count = 0;
        for (int line = 0; line < kSide; ++line)
            for (int i = 0; i + 1 < kSide; ++i) {
                const std::string& n = name(line, i);
                if (negative(n))
                    continue;
                // The bounds are tested before name() is called, so neighbours off the board count
                // as different.
                auto same = [&](int l, int j) {
                    return l >= 0 && l < kSide && j >= 0 && j < kSide && name(l, j) == n;
                };
                if (same(line, i + 1)) {
                    // The pair i, i + 1 can be completed at i + 2 if that cell exists: from i + 3
                    // in the same line, or from the lines on either side.
                    if (i < kSide - 2)
                        count += (i < kSide - 3 && same(line, i + 3)) + same(line - 1, i + 2) + same(line + 1, i + 2);
                    if (i > 0)
                        count += (i > 1 && same(line, i - 2)) + same(line - 1, i - 1) + same(line + 1, i - 1);
                }
                // Two equal cells with one between them: only the neighbouring lines can fill the
                // gap.
                if (i < kSide - 2 && same(line, i + 2))
                    count += same(line - 1, i + 1) + same(line + 1, i + 1);
            }
        return count;
    }
};

void Match3Resolve_ours(benchmark::State& state)
{
    // Built before the loop, so the setup is not timed.
    Board board;
    Match3Scene& scene = board.scene;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.hasMatches());
        benchmark::DoNotOptimize(scene.countRowMoves());
        benchmark::DoNotOptimize(scene.countColumnMoves());
        const Match3Group matched = Match3Scene::collectMatchedElements(scene.findMatches(false));
        benchmark::DoNotOptimize(matched.data());
    }
    state.counters["limit"] = 3;
}

void Match3Resolve_ref(benchmark::State& state)
{
    const Plain plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(!plain.findMatches(true).empty());
        // The explicit return type keeps a reference; a deduced one would copy the string at each
        // lookup. Here the line is a row, and in the next call a column.
        benchmark::DoNotOptimize(plain.moves([&](int r, int c) -> const std::string& { return plain.at(c, r); }));
        benchmark::DoNotOptimize(plain.moves([&](int c, int r) -> const std::string& { return plain.at(c, r); }));
        std::vector<int> matched;
        for (const std::vector<int>& group : plain.findMatches(false))
            for (int index : group)
                if (std::find(matched.begin(), matched.end(), index) == matched.end())
                    matched.push_back(index);
        benchmark::DoNotOptimize(matched.data());
    }
}

}  // namespace

BENCHMARK(Match3Resolve_ours)->Name("Match3Resolve/8x8/ours");
BENCHMARK(Match3Resolve_ref)->Name("Match3Resolve/8x8/ref");
