#include "screen_floor.h"

#include <algorithm>
#include <array>
#include <limits>

namespace bench {
namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;
constexpr std::size_t kCursorVisibility = 6;  // CSI ? 25 h or CSI ? 25 l

// The SGR state of a cell, without its glyph.
struct Pen {
  int foreground = 39;
  bool reverse = false;
  bool blink = false;
  bool underline = false;
  bool operator==(const Pen&) const = default;
};

Pen PenOf(const support::ModelCell& cell) {
  return {cell.foreground, cell.reverse, cell.blink, cell.underline};
}

// A blank drawn with this pen looks like any other blank.
bool PlainBackground(const Pen& pen) { return !pen.reverse && !pen.underline; }

bool IsPlainBlank(const support::ModelCell& cell) {
  return cell.glyph == " " && PlainBackground(PenOf(cell));
}

std::size_t Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// A count parameter: left out when it is 1.
std::size_t Count(int n) { return n <= 1 ? 0 : Digits(n); }

// A 0-based row or column as a parameter: left out for the first.
std::size_t Position(int v) { return v <= 0 ? 0 : Digits(v + 1); }

// The shortest SGR from one pen to another: the changes alone, or a reset (an empty first
// parameter) and what the new pen adds.
std::size_t SgrBytes(const Pen& from, const Pen& to) {
  if (from == to) return 0;
  std::size_t changes = 0;
  int change_count = 0;
  const auto add = [&](std::size_t length) {
    changes += length;
    ++change_count;
  };
  if (from.foreground != to.foreground) add(2);
  if (from.reverse != to.reverse) add(to.reverse ? 1 : 2);
  if (from.blink != to.blink) add(to.blink ? 1 : 2);
  if (from.underline != to.underline) add(to.underline ? 1 : 2);
  const std::size_t incremental = 3 + changes + static_cast<std::size_t>(change_count - 1);
  std::size_t added = 0;
  if (to.foreground != 39) added += 3;  // ";3n"
  if (to.reverse) added += 2;
  if (to.blink) added += 2;
  if (to.underline) added += 2;
  const std::size_t reset = 3 + added;
  return std::min(incremental, reset);
}

// Decodes the first code point of a UTF-8 glyph.
char32_t FirstCodePoint(const std::string& glyph) {
  const auto b0 = static_cast<unsigned char>(glyph[0]);
  if (b0 < 0x80) return b0;
  const std::size_t length = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
  char32_t cp = length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < length && i < glyph.size(); ++i)
    cp = (cp << 6) | (static_cast<unsigned char>(glyph[i]) & 0x3F);
  return cp;
}

// True when every terminal leaves the cursor at the same column after the glyph: it is not of
// ambiguous width, or it is a line piece, whose width the start-up probe measured.
bool CertainWidth(const std::string& glyph, int width) {
  if (width == 2) return true;
  const char32_t cp = FirstCodePoint(glyph);
  if (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F)) return true;
  return support::CodePointWidth(cp, false) == support::CodePointWidth(cp, true);
}

// Cursor moves. A column of -1 is not known.
class Moves {
 public:
  explicit Moves(const FloorCapabilities& caps) : caps_(caps) {}

  // Within a row, from a column (or an unknown one) to another.
  std::size_t InRow(int from, int to) const {
    if (from == to) return 0;
    std::size_t best = kNever;
    if (caps_.hpa) best = std::min(best, 3 + Position(to));
    if (caps_.cr) best = std::min(best, to == 0 ? 1 : caps_.cuf ? 1 + Step(to) : kNever);
    if (from >= 0 && to > from && caps_.cuf) best = std::min(best, Step(to - from));
    if (from >= 0 && to < from) {
      if (caps_.cub1) best = std::min(best, static_cast<std::size_t>(from - to));
      if (caps_.cuf) best = std::min(best, Step(from - to));
    }
    return best;
  }

  // From a cell (column -1: unknown) to another, maybe on another row.
  std::size_t Between(int from_row, int from_column, int to_row, int to_column) const {
    std::size_t best = caps_.cup ? Cup(to_row, to_column) : kNever;
    if (from_row == to_row) return std::min(best, InRow(from_column, to_column));
    const std::size_t horizontal = InRow(from_column, to_column);
    if (caps_.vpa) best = std::min(best, 3 + Position(to_row) + horizontal);
    if (caps_.cuf) best = std::min(best, Step(std::abs(to_row - from_row)) + horizontal);
    if (caps_.cr && to_row > from_row)
      best = std::min(best, 2 * static_cast<std::size_t>(to_row - from_row) + InRow(0, to_column));
    return best;
  }

 private:
  static std::size_t Step(int n) { return 3 + Count(n); }
  static std::size_t Cup(int row, int column) {
    return 3 + Position(row) + (column == 0 ? 0 : 1 + Digits(column + 1));
  }
  FloorCapabilities caps_;
};

// The pens a step can use, by index.
class PenTable {
 public:
  int Index(const Pen& pen) {
    for (std::size_t i = 0; i < pens_.size(); ++i)
      if (pens_[i] == pen) return static_cast<int>(i);
    pens_.push_back(pen);
    return static_cast<int>(pens_.size() - 1);
  }
  int size() const { return static_cast<int>(pens_.size()); }
  const Pen& operator[](int i) const { return pens_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<Pen> pens_;
};

// The cheapest ways to reach each state: a cost per (cursor column, or `columns` when not
// known) and pen.
using CostTable = std::vector<std::vector<std::size_t>>;

void Relax(std::size_t& slot, std::size_t cost) { slot = std::min(slot, cost); }

}  // namespace

std::size_t ScreenFloorBytes(const FloorScreen& before, const FloorScreen& after, int bells,
                             const FloorCapabilities& caps) {
  const int columns = after.columns;
  const int unknown = columns;  // the cursor-column index of an unknown column
  const Moves moves(caps);
  PenTable pens;
  const int plain = pens.Index(Pen{});
  const int first_pen = pens.Index(PenOf(before.pen));
  for (const auto& cell : after.cells) pens.Index(PenOf(cell));
  const int pen_count = pens.size();

  const auto fresh = [&] {
    return CostTable(static_cast<std::size_t>(columns + 1),
                     std::vector<std::size_t>(static_cast<std::size_t>(pen_count), kNever));
  };
  CostTable at = fresh();  // between rows: where the cursor is on `row`
  int row = before.cursor_row;
  at[static_cast<std::size_t>(before.wrap_pending ? unknown : before.cursor_column)]
    [static_cast<std::size_t>(first_pen)] = 0;

  for (int r = 0; r < after.rows; ++r) {
    const auto* old_cells = &before.cells[static_cast<std::size_t>(r * columns)];
    const auto* cells = &after.cells[static_cast<std::size_t>(r * columns)];
    std::vector<int> width(static_cast<std::size_t>(columns), 0);
    std::vector<bool> changed(static_cast<std::size_t>(columns + 1), false);
    int first_change = -1;
    for (int x = 0; x < columns; ++x) {
      const auto& cell = cells[x];
      if (!cell.glyph.empty()) width[x] = x + 1 < columns && cells[x + 1].glyph.empty() ? 2 : 1;
      changed[x] = !(cell == old_cells[x]);
    }
    // A glyph changes when either of its cells does.
    std::vector<bool> glyph_changed(static_cast<std::size_t>(columns), false);
    for (int x = 0; x < columns; ++x) {
      if (width[x] == 0) continue;
      glyph_changed[x] = changed[x] || (width[x] == 2 && changed[x + 1]);
      if (glyph_changed[x] && first_change < 0) first_change = x;
    }
    if (first_change < 0) continue;

    // dp[x][k][pen]: all changes left of x done, cursor at x (k = 0) or somewhere on the row
    // (k = 1).
    std::vector<std::array<std::vector<std::size_t>, 2>> dp(static_cast<std::size_t>(columns + 1));
    for (auto& node : dp) {
      node[0].assign(static_cast<std::size_t>(pen_count), kNever);
      node[1].assign(static_cast<std::size_t>(pen_count), kNever);
    }
    CostTable ends = fresh();
    for (int c = 0; c <= columns; ++c) {
      for (int p = 0; p < pen_count; ++p) {
        const std::size_t base = at[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)];
        if (base >= kNever) continue;
        for (int y = 0; y <= first_change; ++y) {
          if (width[y] == 0) continue;
          Relax(dp[y][0][p], base + moves.Between(row, c == unknown ? -1 : c, r, y));
        }
      }
    }
    // The end of a run of unchanged cells from x: the first changed glyph, or `columns`.
    std::vector<int> next_change(static_cast<std::size_t>(columns + 1), columns);
    for (int x = columns - 1; x >= 0; --x)
      next_change[x] = width[x] != 0 && glyph_changed[x] ? x : next_change[x + 1];
    // The run of cells from x that are to be plain blanks.
    std::vector<int> blank_run(static_cast<std::size_t>(columns + 1), 0);
    for (int x = columns - 1; x >= 0; --x)
      blank_run[x] = IsPlainBlank(cells[x]) ? blank_run[x + 1] + 1 : 0;

    for (int x = 0; x < columns; ++x) {
      if (width[x] == 0) continue;
      const int gap_end = next_change[x];
      for (int p = 0; p < pen_count; ++p) {
        // From an unknown column: an absolute move to where the next change is, or past it all.
        if (const std::size_t base = dp[x][1][p]; base < kNever) {
          for (int y = x; y <= gap_end && y < columns; ++y)
            if (width[y] != 0) Relax(dp[y][0][p], base + moves.InRow(-1, y));
          if (gap_end == columns) Relax(ends[unknown][p], base);
        }
        const std::size_t base = dp[x][0][p];
        if (base >= kNever) continue;
        const Pen& pen = pens[p];
        // A jump over unchanged cells, or the end of the row's work.
        for (int y = x + 1; y <= gap_end && y < columns; ++y)
          if (width[y] != 0) Relax(dp[y][0][p], base + moves.InRow(x, y));
        if (gap_end == columns) Relax(ends[x][p], base);

        // The glyph of the cell, maybe repeated.
        const auto& cell = cells[x];
        const int w = width[x];
        int written_pen = pens.Index(PenOf(cell));
        std::size_t cost = base;
        if (IsPlainBlank(cell)) {
          written_pen = PlainBackground(pen) ? p : plain;
          cost += SgrBytes(pen, pens[written_pen]) + 1;
        } else {
          cost += SgrBytes(pen, pens[written_pen]) + cell.glyph.size();
        }
        const bool certain = CertainWidth(cell.glyph, w);
        const int after_glyph = x + w;
        Relax(dp[after_glyph][certain && after_glyph < columns ? 0 : 1][written_pen], cost);
        if (caps.rep && certain) {
          for (int n = 1;; ++n) {
            const int z = x + w * n;
            if (z + w > columns) break;
            const auto& next = cells[z];
            const bool same = IsPlainBlank(cell) ? IsPlainBlank(next) && width[z] == 1
                                                 : next == cell && width[z] == w;
            if (!same) break;
            const int end = z + w;
            Relax(dp[end][end < columns ? 0 : 1][written_pen], cost + 3 + Count(n));
          }
        }
        // An uncertain glyph before a blank: both cells blanked, two steps back, the glyph.
        if (!certain && w == 1 && x + 1 < columns && IsPlainBlank(cells[x + 1]) &&
            PlainBackground(pens[written_pen]) && !IsPlainBlank(cell)) {
          const std::size_t back = caps.cub1 ? 2 : caps.cuf ? 4 : kNever;
          if (back < kNever) {
            Relax(dp[x + 2][1][written_pen],
                  base + SgrBytes(pen, pens[written_pen]) + 2 + back + cell.glyph.size());
          }
        }

        // Blanks by ECH or EL, with a pen of plain background.
        const int run = blank_run[x];
        if (run > 0) {
          const int erase_pen = PlainBackground(pen) ? p : plain;
          const std::size_t erase_base = base + SgrBytes(pen, pens[erase_pen]);
          if (caps.el && x + run == columns) Relax(ends[x][erase_pen], erase_base + 3);
          if (caps.ech) {
            for (int k = 1; k <= run; ++k) {
              const std::size_t erased = erase_base + 3 + Count(k);
              const int from = x + k;
              if (from == columns) {
                Relax(ends[x][erase_pen], erased);
                continue;
              }
              const int resume_end = next_change[from];
              for (int y = from; y <= resume_end && y < columns; ++y)
                if (width[y] != 0) Relax(dp[y][0][erase_pen], erased + moves.InRow(x, y));
              if (resume_end == columns) Relax(ends[x][erase_pen], erased);
            }
          }
        }
      }
    }
    for (int p = 0; p < pen_count; ++p) Relax(ends[unknown][p], dp[columns][1][p]);
    at = std::move(ends);
    row = r;
  }

  std::size_t best = kNever;
  for (int c = 0; c <= columns; ++c) {
    for (int p = 0; p < pen_count; ++p) {
      const std::size_t base = at[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)];
      if (base >= kNever) continue;
      std::size_t cursor = 0;
      if (after.cursor_visible) {
        cursor = moves.Between(row, c == unknown ? -1 : c, after.cursor_row, after.cursor_column);
        if (!before.cursor_visible) cursor += kCursorVisibility;
      } else if (before.cursor_visible) {
        cursor = kCursorVisibility;
      }
      best = std::min(best, base + cursor);
    }
  }
  return best + static_cast<std::size_t>(bells);
}

}  // namespace bench
