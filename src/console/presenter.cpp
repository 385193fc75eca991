#include "console/presenter.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "console/encoding.h"

namespace console {
namespace {

constexpr std::string_view kClearAll = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kResetSgr = "\x1b[0m";

// CHA to a 0-based column of the current line.
std::string CursorColumn(int column) { return "\x1b[" + std::to_string(column + 1) + "G"; }

}  // namespace

// A presenter that knows nothing of the terminal yet, so its first frame repaints everything.
Presenter::Presenter(PresenterOptions options) { SetOptions(options); }

// Glyphs depend on the terminal kind, so the cache goes with the old options.
void Presenter::SetOptions(PresenterOptions options) {
  glyph_options_ = GlyphOptions{options.sjis_terminal, options.ambiguous_wide};
  abilities_ = Abilities{options.erase_characters, options.erase_line, options.repeat_glyph,
                         options.vertical_position, options.newline_returns};
  converted_to_ = std::move(options.converted_to);
  double_byte_cache_.clear();
  single_byte_cache_.fill(std::nullopt);
  rendered_ = false;
  Invalidate();
}

void Presenter::SetShownRows(int rows) {
  rows = std::clamp(rows, kFewestRows, kRows);
  if (rows == shown_rows_) return;
  shown_rows_ = rows;
  Invalidate();
}

// Forgets the frame, the SGR state, the cursor position and its visibility.
void Presenter::Invalidate() {
  valid_ = false;
  cursor_column_ = -1;
  cursor_row_ = -1;
  pen_.reset();
  cursor_visible_.reset();
}

// The SGR state of an attribute byte: colour bits 5-7 (blue, red, green), blink, reverse,
// underline.
Presenter::Pen Presenter::PenOf(std::uint8_t attribute) {
  const int red = (attribute & kAttrRed) ? 1 : 0;
  const int green = (attribute & kAttrGreen) ? 2 : 0;
  const int blue = (attribute & kAttrBlue) ? 4 : 0;
  const int index = red + green + blue;
  Pen pen;
  // White is the terminal's own foreground, so light and dark themes both read well.
  pen.colour = index == 7 ? 39 : 30 + index;
  pen.blink = (attribute & kAttrBlink) != 0;
  pen.reverse = (attribute & kAttrReverse) != 0;
  pen.underline = (attribute & kAttrUnderline) != 0;
  return pen;
}

// The SGR sequence from one state to another: only what changed, or a reset and the whole new
// state when an attribute goes away (or the old state is unknown).
std::string Presenter::SgrChange(const std::optional<Pen>& from, const Pen& to) {
  if (from && *from == to) return "";
  const bool reset = !from || (from->reverse && !to.reverse) || (from->blink && !to.blink) ||
                     (from->underline && !to.underline);
  std::string params;
  const auto add = [&params](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  if (reset) {
    add(0);
    if (to.colour != 39) add(to.colour);
  } else if (from->colour != to.colour) {
    add(to.colour);
  }
  const bool blink_before = !reset && from->blink;
  const bool reverse_before = !reset && from->reverse;
  const bool underline_before = !reset && from->underline;
  if (to.blink && !blink_before) add(5);
  if (to.reverse && !reverse_before) add(7);
  if (to.underline && !underline_before) add(4);
  return "\x1b[" + params + "m";
}

// The number of a glyph text, given to it when it is first met.
Presenter::GlyphId Presenter::GlyphIdOf(std::string text) {
  const auto [it, added] = glyph_ids_.try_emplace(text, static_cast<GlyphId>(glyph_texts_.size()));
  if (added) glyph_texts_.push_back(std::move(text));
  return it->second;
}

// The glyph of a double-byte character, converted once per presenter and options.
Presenter::CellGlyph Presenter::CachedDoubleByteGlyph(std::uint16_t jis) {
  auto it = double_byte_cache_.find(jis);
  if (it == double_byte_cache_.end()) {
    Glyph glyph = ConvertGlyph(DoubleByteGlyph(jis, glyph_options_), converted_to_);
    const CellGlyph cell{GlyphIdOf(std::move(glyph.text)), static_cast<std::uint8_t>(glyph.cells),
                         glyph.placed};
    it = double_byte_cache_.emplace(jis, cell).first;
  }
  return it->second;
}

// The glyph of a single-byte cell, found once per presenter and options (a converted one by
// iconv, which is slow for every cell).
Presenter::GlyphId Presenter::CachedSingleByteGlyph(std::uint8_t code) {
  std::optional<GlyphId>& glyph = single_byte_cache_[code];
  if (!glyph) {
    glyph = GlyphIdOf(
        converted_to_.kind() == CharsetKind::kUtf8
            ? SingleByteGlyph(code, glyph_options_).text
            : ConvertGlyph(SingleByteGlyph(code, glyph_options_), converted_to_).text);
  }
  return *glyph;
}

// A blank looks the same in any colour unless it is reversed or underlined.
void Presenter::Normalize(Cell& cell) {
  if (cell.glyph == kBlankGlyph && !cell.pen.reverse && !cell.pen.underline) cell.pen = Pen{};
}

// Fills the grid with what each cell of the planes shows. A row whose bytes are those it was last
// rendered from is left as it is; `row_changed_` tells which rows were rendered anew.
void Presenter::Render(const Planes& planes, Grid& grid) {
  for (int row = 0; row < kRows; ++row) {
    const std::size_t first = static_cast<std::size_t>(row * kRowBytes);
    const bool same =
        rendered_ &&
        std::equal(planes.chars.begin() + first, planes.chars.begin() + first + kRowBytes,
                   rendered_from_.chars.begin() + first) &&
        std::equal(planes.attrs.begin() + first, planes.attrs.begin() + first + kRowBytes,
                   rendered_from_.attrs.begin() + first);
    row_changed_[static_cast<std::size_t>(row)] = !same;
    if (same) continue;
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t i = static_cast<std::size_t>(row * kColumns + column);
      const std::size_t off = static_cast<std::size_t>(row * kRowBytes + column * 2);
      const std::uint8_t attribute = planes.attrs[off];
      const bool shown = (attribute & kAttrShown) != 0;
      Cell cell;
      cell.pen = PenOf(attribute);
      const CellKind kind = ClassifyCell(planes, column, row);
      if (kind == CellKind::kLeftHalf) {
        // The right half takes the left's attribute; a secret character is two blanks.
        if (shown) {
          const CellGlyph glyph = CachedDoubleByteGlyph(CellJis(planes, column, row));
          cell.glyph = glyph.glyph;
          cell.cells = 2;
          cell.placed = glyph.placed;
          grid[i + 1] = Cell{kNoText, cell.pen, 0, false};
        } else {
          Normalize(cell);
          grid[i + 1] = cell;
        }
        grid[i] = cell;
        ++column;
        continue;
      }
      // Orphan halves and secret cells stay blank.
      if (kind == CellKind::kSingle && shown)
        cell.glyph = CachedSingleByteGlyph(planes.chars[off]);
      Normalize(cell);
      grid[i] = cell;
    }
  }
  rendered_from_ = planes;
  rendered_ = true;
}

// The planner of one frame: of all the ways to bring each changed row of the terminal to the new
// frame it takes the one of fewest bytes. A row is written left to right; at every cell it
// weighs a cursor move over unchanged cells against rewriting them, a glyph against the same glyph
// repeated (REP), blanks against ECH and EL, and every SGR against the shortest one. A glyph whose
// width the terminal may take either way leaves the column unknown, so the next move is absolute.
class Presenter::Planner {
 public:
  // Plans the rows marked in `rows`; the others show what the terminal shows already.
  Planner(Presenter& p, const std::array<bool, kRows>& rows) : p_(p), rows_(rows) {
    AddPen(Pen{});
    if (p_.pen_) AddPen(*p_.pen_);
    for (int i = 0; i < kColumns * p_.shown_rows_; ++i) {
      if (rows_[static_cast<std::size_t>(i / kColumns)])
        AddPen(p_.next_[static_cast<std::size_t>(i)].pen);
    }
    unknown_pen_ = static_cast<int>(pens_.size());
    start_pen_ = p_.pen_ ? PenIndex(*p_.pen_) : unknown_pen_;
    sgr_cost_.assign(static_cast<std::size_t>(PenCount() * PenCount()), 0);
    for (int from = 0; from < PenCount(); ++from) {
      for (int to = 0; to < unknown_pen_; ++to)
        sgr_cost_[static_cast<std::size_t>(from * PenCount() + to)] = SgrText(from, to, nullptr);
    }
  }

  // Appends the bytes of the frame and leaves the presenter's view of the terminal as it then is.
  void Write(std::string& out, ConsoleCursor cursor) {
    const int states = StateCount();
    // Between rows: the cheapest way to each (cursor column or kUnknown, pen) on `row`.
    std::vector<std::size_t> between(static_cast<std::size_t>(states), kNever);
    int row = p_.cursor_row_;
    between[State(p_.cursor_row_ < 0 ? kUnknown : ColumnIndex(p_.cursor_column_), start_pen_)] = 0;
    // The back-pointers of every planned row's nodes, one block per row in the presenter's
    // scratch memory: where it starts and how many pens its nodes have.
    struct Block {
      int row;
      std::size_t start;
      std::vector<int> row_pen_of;  // each pen's row pen, -1 for none
      int pens;
    };
    std::vector<Block> planned;
    std::vector<std::size_t> ends(static_cast<std::size_t>(states), kNever);
    std::size_t next_block = 0;
    // Room for every planned row's block at its largest (a row with every pen), taken at once:
    // growing it row by row would copy the blocks and touch twice the memory.
    const auto planned_rows =
        static_cast<std::size_t>(std::count(rows_.begin(), rows_.begin() + p_.shown_rows_, true));
    p_.plan_steps_.reserve(planned_rows *
                           static_cast<std::size_t>(3 * (kColumns + 1) * PenCount()));
    // The pens of the states in `between` that may be reached, in order: the states of other
    // pens are out of reach (and may hold what an earlier row left), so none is read.
    std::vector<int> between_pens = {start_pen_};
    for (int r = 0; r < p_.shown_rows_; ++r) {
      if (!rows_[static_cast<std::size_t>(r)]) continue;
      if (!PlanRow(r, row, between, between_pens, next_block, ends)) continue;
      planned.push_back(Block{r, next_block, row_pen_local_, row_pens_});
      next_block += static_cast<std::size_t>(StepCount());
      between.swap(ends);
      between_pens = row_pen_global_;
      std::sort(between_pens.begin(), between_pens.end());
      row = r;
    }
    // The end state: the cheapest with the cursor placed (or hidden) afterwards.
    std::size_t best = kNever;
    int best_state = -1;
    for (int c = 0; c <= kColumns; ++c) {
      for (const int pen : between_pens) {
        const auto st = static_cast<int>(State(c, pen));
        if (between[static_cast<std::size_t>(st)] >= kNever) continue;
        std::size_t cost = between[static_cast<std::size_t>(st)];
        if (cursor.shown) cost += Move(row, ColumnOf(st), cursor.row, cursor.column, nullptr);
        if (cost < best) {
          best = cost;
          best_state = st;
        }
      }
    }
    // Walks the plans back from the end state and writes them forward.
    std::vector<const Step*> chosen;
    std::vector<std::size_t> row_starts(planned.size());
    int state = best_state;
    for (std::size_t k = planned.size(); k-- > 0;) {
      const Step* block = &p_.plan_steps_[planned[k].start];
      row_pens_ = planned[k].pens;
      const int row_pen = planned[k].row_pen_of[static_cast<std::size_t>(state % PenCount())];
      const Step* step = &block[EndNode(state / PenCount(), row_pen)];
      while (step->kind != StepKind::kEntry) {
        chosen.push_back(step);
        step = &block[step->from];
      }
      chosen.push_back(step);
      row_starts[k] = chosen.size();
      state = step->from;
    }
    pen_ = start_pen_;
    int at_row = p_.cursor_row_;
    int at_column = p_.cursor_row_ < 0 ? -1 : p_.cursor_column_;
    for (std::size_t k = 0; k < planned.size(); ++k) {
      const std::size_t last = k + 1 < planned.size() ? row_starts[k + 1] : 0;
      for (std::size_t i = row_starts[k]; i-- > last;)
        Emit(out, *chosen[i], at_row, at_column, planned[k].row);
      at_row = planned[k].row;
    }
    for (const Block& b : planned) {
      for (int c = 0; c < kColumns; ++c) {
        const std::size_t i = static_cast<std::size_t>(b.row * kColumns + c);
        p_.shown_[i] = p_.next_[i];
      }
    }
    if (cursor.shown) {
      Move(at_row, at_column, cursor.row, cursor.column, &out);
      at_row = cursor.row;
      at_column = cursor.column;
    }
    if (pen_ != unknown_pen_) p_.pen_ = pens_[static_cast<std::size_t>(pen_)];
    p_.cursor_row_ = at_row;
    p_.cursor_column_ = at_column;
  }

 private:
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1) / 4;
  static constexpr int kUnknown = kColumns;  // the column index of an unknown column
  // Rewriting more unchanged cells than this is never shorter than a move over them: a cell takes
  // a byte at least, and no move takes more than eight.
  static constexpr int kLongestRewrite = 8;

  using StepKind = PlanStepKind;
  using Step = PlanStep;

  static Step MakeStep(StepKind kind, int from, int column, int count, int to, int pen) {
    return Step{kind,
                static_cast<std::int8_t>(column),
                static_cast<std::int8_t>(count),
                static_cast<std::int8_t>(to),
                static_cast<std::int8_t>(pen),
                static_cast<std::int16_t>(from)};
  }

  int AddPen(const Pen& pen) {
    for (std::size_t i = 0; i < pens_.size(); ++i)
      if (pens_[i] == pen) return static_cast<int>(i);
    pens_.push_back(pen);
    return static_cast<int>(pens_.size() - 1);
  }
  int PenCount() const { return unknown_pen_ + 1; }
  int StateCount() const { return (kColumns + 1) * PenCount(); }
  std::size_t State(int column_index, int pen) const {
    return static_cast<std::size_t>(column_index * PenCount() + pen);
  }
  static int ColumnIndex(int column) { return column < 0 ? kUnknown : column; }
  int ColumnOf(int state) const {
    const int c = state / PenCount();
    return c == kUnknown ? -1 : c;
  }
  // Row nodes: (column 0..kColumns, known or not, pen of the row's own), then one end node per
  // state.
  int Node(int column, bool known, int row_pen) const {
    return (column * 2 + (known ? 0 : 1)) * row_pens_ + row_pen;
  }
  int NodeCount() const { return (kColumns + 1) * 2 * row_pens_; }
  // The node where the row ends with the cursor at a column index and a row pen.
  int EndNode(int column_index, int row_pen) const {
    return NodeCount() + column_index * row_pens_ + row_pen;
  }
  int StepCount() const { return NodeCount() + (kColumns + 1) * row_pens_; }
  bool PlainPen(int pen) const {
    return pen != unknown_pen_ && !pens_[static_cast<std::size_t>(pen)].reverse &&
           !pens_[static_cast<std::size_t>(pen)].underline;
  }

  static int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
  // A count parameter, left out when it is 1.
  static int CountLength(int n) { return n <= 1 ? 0 : Digits(n); }
  // A 0-based position as a parameter, left out for the first.
  static int PositionLength(int v) { return v <= 0 ? 0 : Digits(v + 1); }
  static void AppendCount(std::string& out, int n) {
    if (n > 1) out += std::to_string(n);
  }
  static void AppendPosition(std::string& out, int v) {
    if (v > 0) out += std::to_string(v + 1);
  }
  static void AppendCsi(std::string& out, int count, char final_byte) {
    out += "\x1b[";
    AppendCount(out, count);
    out += final_byte;
  }

  // The shortest move on one row from a column (-1: unknown) to another; appended when asked.
  std::size_t MoveInRow(int from, int to, std::string* out) const {
    if (from == to) return 0;
    enum { kCha, kCr, kCrCuf, kCuf, kBackspaces, kCub } best_kind = kCha;
    std::size_t best = 3 + static_cast<std::size_t>(PositionLength(to));
    const auto consider = [&](std::size_t cost, decltype(best_kind) kind) {
      if (cost < best) best = cost, best_kind = kind;
    };
    if (to == 0)
      consider(1, kCr);
    else
      consider(4 + static_cast<std::size_t>(CountLength(to)), kCrCuf);
    if (from >= 0 && to > from)
      consider(3 + static_cast<std::size_t>(CountLength(to - from)), kCuf);
    if (from >= 0 && to < from) {
      consider(static_cast<std::size_t>(from - to), kBackspaces);
      consider(3 + static_cast<std::size_t>(CountLength(from - to)), kCub);
    }
    if (out != nullptr) {
      switch (best_kind) {
        case kCha:
          *out += "\x1b[";
          AppendPosition(*out, to);
          *out += 'G';
          break;
        case kCr:
          *out += '\r';
          break;
        case kCrCuf:
          *out += '\r';
          AppendCsi(*out, to, 'C');
          break;
        case kCuf:
          AppendCsi(*out, to - from, 'C');
          break;
        case kBackspaces:
          out->append(static_cast<std::size_t>(from - to), '\b');
          break;
        case kCub:
          AppendCsi(*out, from - to, 'D');
          break;
      }
    }
    return best;
  }

  // The shortest move from a cell (column -1: unknown; row -1: nowhere known) to another.
  std::size_t Move(int from_row, int from, int to_row, int to, std::string* out) const {
    enum { kCup, kVpa, kVertical, kNewlines } best_kind = kCup;
    std::size_t best = 3 + static_cast<std::size_t>(PositionLength(to_row)) +
                       (to == 0 ? 0 : 1 + static_cast<std::size_t>(Digits(to + 1)));
    std::size_t horizontal = 0;
    const auto consider = [&](std::size_t cost, decltype(best_kind) kind) {
      if (cost < best) best = cost, best_kind = kind;
    };
    if (from_row >= 0 && from_row != to_row) {
      horizontal = MoveInRow(from, to, nullptr);
      if (abilities_.vertical_position)
        consider(3 + static_cast<std::size_t>(PositionLength(to_row)) + horizontal, kVpa);
      consider(3 + static_cast<std::size_t>(CountLength(std::abs(to_row - from_row))) + horizontal,
               kVertical);
      if (to_row > from_row)
        consider(2 * static_cast<std::size_t>(to_row - from_row) + MoveInRow(0, to, nullptr),
                 kNewlines);
    } else if (from_row == to_row) {
      consider(MoveInRow(from, to, nullptr), kVertical);
    }
    if (out != nullptr) {
      switch (best_kind) {
        case kCup:
          *out += "\x1b[";
          AppendPosition(*out, to_row);
          if (to > 0) *out += ";" + std::to_string(to + 1);
          *out += 'H';
          break;
        case kVpa:
          *out += "\x1b[";
          AppendPosition(*out, to_row);
          *out += 'd';
          MoveInRow(from, to, out);
          break;
        case kVertical:
          if (to_row != from_row)
            AppendCsi(*out, std::abs(to_row - from_row), to_row > from_row ? 'B' : 'A');
          MoveInRow(from, to, out);
          break;
        case kNewlines:
          for (int k = from_row; k < to_row; ++k)
            *out += abilities_.newline_returns ? "\n" : "\r\n";
          MoveInRow(0, to, out);
          break;
      }
    }
    return best;
  }

  // The shortest SGR from one pen to another, from the table; appended when asked.
  std::size_t Sgr(int from, int to, std::string* out) const {
    if (out != nullptr) return SgrText(from, to, out);
    return sgr_cost_[static_cast<std::size_t>(from * PenCount() + to)];
  }

  // The shortest SGR from one pen to another: what changed, or a reset (an empty first
  // parameter) and what the new pen adds; appended when asked.
  std::size_t SgrText(int from, int to, std::string* out) const {
    if (from == to) return 0;
    const Pen& b = pens_[static_cast<std::size_t>(to)];
    std::string reset;
    if (b.colour != 39) reset += ";" + std::to_string(b.colour);
    if (b.blink) reset += ";5";
    if (b.reverse) reset += ";7";
    if (b.underline) reset += ";4";
    std::string params = reset;
    if (from != unknown_pen_) {
      const Pen& a = pens_[static_cast<std::size_t>(from)];
      std::string changes;
      const auto add = [&changes](const std::string& p) {
        if (!changes.empty()) changes += ';';
        changes += p;
      };
      if (a.colour != b.colour) add(std::to_string(b.colour));
      if (a.blink != b.blink) add(b.blink ? "5" : "25");
      if (a.reverse != b.reverse) add(b.reverse ? "7" : "27");
      if (a.underline != b.underline) add(b.underline ? "4" : "24");
      if (changes.size() < params.size()) params = changes;
    }
    if (out != nullptr) *out += "\x1b[" + params + "m";
    return 3 + params.size();
  }

  const Cell& Next(int row, int column) const {
    return p_.next_[static_cast<std::size_t>(row * kColumns + column)];
  }
  const Cell& Shown(int row, int column) const {
    return p_.shown_[static_cast<std::size_t>(row * kColumns + column)];
  }
  static bool PlainBlank(const Cell& cell) {
    return cell.glyph == kBlankGlyph && cell.pen == Pen{} && cell.cells == 1;
  }

  // The ways to write the glyph of cell x from a node: plain, placed over blanks, repeated
  // (with REP over up to `repeats` cells after it).
  template <typename Relax>
  void WriteGlyph(int r, int x, int node, int pen, std::size_t base,
                  const std::array<int, kColumns>& pen_of, int repeats, const Relax& relax) const {
    const Cell& cell = Next(r, x);
    const int width = cell.cells;
    const bool blank = PlainBlank(cell);
    const int glyph_pen = blank && PlainPen(pen) ? pen : pen_of[static_cast<std::size_t>(x)];

    const std::size_t glyph_cost = base + Sgr(pen, glyph_pen, nullptr) + p_.Text(cell).size();
    const int end = x + width;
    if (cell.placed) {
      // Blanks under the glyph unless the right cell shows a plain blank already (drawn
      // narrow, the glyph leaves it as it is) and the glyph is neither reversed nor
      // underlined.
      if (PlainBlank(Shown(r, x + 1)) && PlainPen(glyph_pen)) {
        relax(Node(end, false, RowPen(glyph_pen)), glyph_cost,
              MakeStep(StepKind::kGlyph, node, x, 0, end, glyph_pen));
      } else {
        const std::size_t back = end < kColumns ? 2 : MoveInRow(-1, x, nullptr);
        relax(Node(end, false, RowPen(glyph_pen)), glyph_cost + 2 + back,
              MakeStep(StepKind::kPlaced, node, x, 0, end, glyph_pen));
      }
      return;
    }
    relax(Node(end, end < kColumns, RowPen(glyph_pen)), glyph_cost,
          MakeStep(StepKind::kGlyph, node, x, 0, end, glyph_pen));
    // The glyph and REP over the same cells after it (`repeats` of them).
    for (int n = 1; n <= repeats; ++n) {
      const int repeat_end = x + 1 + n;
      relax(Node(repeat_end, repeat_end < kColumns, RowPen(glyph_pen)),
            glyph_cost + 3 + static_cast<std::size_t>(CountLength(n)),
            MakeStep(StepKind::kRepeat, node, x, n, repeat_end, glyph_pen));
    }
  }

  // The one row pen REP of cell x is planned from (REP only for glyphs of one cell, as the
  // start-up probe tried it), -1 for none: the one that reaches the cell, known, most cheaply with
  // the glyph's pen, the first of equals. The same repeats from any other row pen cost no less
  // and are weighed after it, so they could never be the plan. A node of x is final once it is
  // weighed but for the absolute move onto x from its unknown node, which is counted here.
  struct RepeatSource {
    int row_pen = -1;
    std::size_t cost = kNever;  // of reaching the cell with the glyph's pen
  };
  RepeatSource RepeatRowPen(int r, int x, int gap_end, const std::array<int, kColumns>& pen_of,
                            const std::array<int, kColumns>& same_after,
                            const std::vector<std::size_t>& cost) const {
    const Cell& cell = Next(r, x);
    if (!abilities_.repeat_glyph || PlainBlank(cell) || cell.cells != 1 ||
        same_after[static_cast<std::size_t>(x)] == 0 || gap_end - x > kLongestRewrite)
      return {};
    const int glyph_pen = pen_of[static_cast<std::size_t>(x)];
    const bool located_here = gap_end - kLongestRewrite <= x;
    int chosen = -1;
    std::size_t best = kNever;
    for (int row_pen = 0; row_pen < row_pens_; ++row_pen) {
      std::size_t reach = cost[static_cast<std::size_t>(Node(x, true, row_pen))];
      const std::size_t unknown = cost[static_cast<std::size_t>(Node(x, false, row_pen))];
      if (located_here && unknown < kNever)
        reach = std::min(reach, unknown + MoveInRow(-1, x, nullptr));
      if (reach >= kNever) continue;
      const std::size_t with_pen =
          reach + Sgr(row_pen_global_[static_cast<std::size_t>(row_pen)], glyph_pen, nullptr);
      if (with_pen < best) {
        best = with_pen;
        chosen = row_pen;
      }
    }
    return {chosen, best};
  }

  // Plans one row from the states `between` (on `from_row`); false when nothing on it changed.
  // `ends` gets the states after it, `steps` the back-pointers of its nodes.
  bool PlanRow(int r, int from_row, const std::vector<std::size_t>& between,
               const std::vector<int>& between_pens, std::size_t block,
               std::vector<std::size_t>& ends) {
    std::array<int, kColumns + 1> next_change{};
    next_change[kColumns] = kColumns;
    int first_change = -1;
    for (int x = kColumns - 1; x >= 0; --x) {
      const Cell& cell = Next(r, x);
      bool changed = false;
      if (cell.cells > 0) {
        for (int k = 0; k < cell.cells && x + k < kColumns; ++k)
          changed = changed || Next(r, x + k) != Shown(r, x + k);
      }
      next_change[x] = changed ? x : next_change[x + 1];
      if (changed) first_change = x;
    }
    if (first_change < 0) return false;
    std::array<int, kColumns + 1> blank_run{};
    for (int x = kColumns - 1; x >= 0; --x)
      blank_run[x] = PlainBlank(Next(r, x)) ? blank_run[x + 1] + 1 : 0;
    // The last changed cell of the blank run from x, as an ECH there must reach it.
    std::array<int, kColumns + 1> last_blank_change{};
    last_blank_change[kColumns] = -1;
    for (int x = kColumns - 1; x >= 0; --x) {
      if (!PlainBlank(Next(r, x))) {
        last_blank_change[x] = -1;
      } else {
        last_blank_change[x] = Next(r, x) != Shown(r, x) ? std::max(x, last_blank_change[x + 1])
                                                         : last_blank_change[x + 1];
      }
    }

    std::array<int, kColumns> pen_of{};
    for (int x = 0; x < kColumns; ++x)
      pen_of[static_cast<std::size_t>(x)] = PenIndex(Next(r, x).pen);
    // The pens the row's nodes have: the plain one, those of its cells and those it is entered
    // with.
    row_pen_global_.clear();
    row_pen_local_.assign(static_cast<std::size_t>(PenCount()), -1);
    const auto add_pen = [this](int pen) {
      int& local = row_pen_local_[static_cast<std::size_t>(pen)];
      if (local >= 0) return;
      local = static_cast<int>(row_pen_global_.size());
      row_pen_global_.push_back(pen);
    };
    add_pen(0);
    for (const int pen : pen_of) add_pen(pen);
    for (int c = 0; c <= kColumns; ++c) {
      for (const int pen : between_pens)
        if (between[State(c, pen)] < kNever) add_pen(pen);
    }
    row_pens_ = static_cast<int>(row_pen_global_.size());
    const int pens = row_pens_;
    if (p_.plan_steps_.size() < block + static_cast<std::size_t>(StepCount()))
      p_.plan_steps_.resize(block + static_cast<std::size_t>(StepCount()));
    Step* const steps = &p_.plan_steps_[block];
    const auto local = [this](int pen) { return row_pen_local_[static_cast<std::size_t>(pen)]; };
    std::vector<std::size_t>& cost = p_.plan_cost_;
    cost.assign(static_cast<std::size_t>(StepCount()), kNever);
    const auto relax = [&](int node, std::size_t c, const Step& step) {
      if (c < cost[static_cast<std::size_t>(node)]) {
        cost[static_cast<std::size_t>(node)] = c;
        steps[node] = step;
      }
    };
    const auto end_state = [&](int column, int pen) {
      return EndNode(ColumnIndex(column), RowPen(pen));
    };

    // Onto the row, at its first change or at an unchanged cell before it. The moves from a
    // column are found once for all its pens.
    const int entry_first = std::max(0, first_change - kLongestRewrite);
    std::array<std::size_t, kLongestRewrite + 1> entry_moves{};
    for (int c = 0; c <= kColumns; ++c) {
      bool moves_found = false;
      for (const int pen : between_pens) {
        const auto st = static_cast<int>(State(c, pen));
        const std::size_t base = between[static_cast<std::size_t>(st)];
        if (base >= kNever) continue;
        if (!moves_found) {
          for (int y = entry_first; y <= first_change; ++y)
            entry_moves[static_cast<std::size_t>(y - entry_first)] =
                Move(from_row, c == kUnknown ? -1 : c, r, y, nullptr);
          moves_found = true;
        }
        for (int y = entry_first; y <= first_change; ++y) {
          if (Next(r, y).cells == 0) continue;
          relax(Node(y, true, local(pen)),
                base + entry_moves[static_cast<std::size_t>(y - entry_first)],
                MakeStep(StepKind::kEntry, st, -1, 0, y, pen));
        }
      }
    }

    // How many cells after each one are the same cell, for REP.
    std::array<int, kColumns> same_after{};
    for (int x = kColumns - 2; x >= 0; --x) {
      same_after[static_cast<std::size_t>(x)] =
          Next(r, x + 1) == Next(r, x) ? same_after[static_cast<std::size_t>(x) + 1] + 1 : 0;
    }

    // The first cell of the run of same cells that REP was last planned from, and the least a
    // REP from the run cost up to the glyph.
    int run_start = -1;
    std::size_t run_cheapest = kNever;
    for (int x = 0; x < kColumns; ++x) {
      const Cell& cell = Next(r, x);
      if (cell.cells == 0) continue;
      const int gap_end = next_change[x];
      // A REP from a cell of the same run that cost at least two bytes less reaches every cell
      // this one's would, for no more (its count is at most two digits longer) and first.
      const RepeatSource source = RepeatRowPen(r, x, gap_end, pen_of, same_after, cost);
      int repeat_row_pen = source.row_pen;
      if (repeat_row_pen >= 0) {
        const bool same_run =
            run_start >= 0 && x <= run_start + same_after[static_cast<std::size_t>(run_start)];
        if (!same_run) {
          run_start = x;
          run_cheapest = source.cost;
        } else if (source.cost >= run_cheapest + 2) {
          repeat_row_pen = -1;
        } else {
          run_cheapest = std::min(run_cheapest, source.cost);
        }
      }
      for (int row_pen = 0; row_pen < pens; ++row_pen) {
        const int pen = row_pen_global_[static_cast<std::size_t>(row_pen)];
        // From an unknown column: an absolute move within the gap, or the row is done.
        const int unknown_node = Node(x, false, row_pen);
        if (const std::size_t base = cost[static_cast<std::size_t>(unknown_node)]; base < kNever) {
          for (int y = std::max(x, gap_end - kLongestRewrite); y <= gap_end && y < kColumns; ++y) {
            if (Next(r, y).cells == 0) continue;
            relax(Node(y, true, row_pen), base + MoveInRow(-1, y, nullptr),
                  MakeStep(StepKind::kLocate, unknown_node, x, 0, y, pen));
          }
          if (gap_end == kColumns && steps[unknown_node].kind != StepKind::kJump)
            relax(end_state(-1, pen), base, MakeStep(StepKind::kJump, unknown_node, x, 0, -1, pen));
        }
        const int node = Node(x, true, row_pen);
        const std::size_t base = cost[static_cast<std::size_t>(node)];
        if (base >= kNever) continue;
        for (int y = std::max(x + 1, gap_end - kLongestRewrite); y <= gap_end && y < kColumns;
             ++y) {
          if (Next(r, y).cells == 0) continue;
          relax(Node(y, true, row_pen), base + MoveInRow(x, y, nullptr),
                MakeStep(StepKind::kJump, node, x, 0, y, pen));
        }
        // The row may end here, unless the cursor only moved here (it may as well have stayed).
        const StepKind reached_by = steps[node].kind;
        if (gap_end == kColumns && reached_by != StepKind::kJump && reached_by != StepKind::kLocate)
          relax(end_state(x, pen), base, MakeStep(StepKind::kJump, node, x, 0, x, pen));

        // The cell's glyph, where it changed or a change follows closely.
        const bool blank = PlainBlank(cell);
        if (gap_end - x <= kLongestRewrite)
          WriteGlyph(r, x, node, pen, base, pen_of,
                     row_pen == repeat_row_pen ? same_after[static_cast<std::size_t>(x)] : 0, relax);

        // Blanks by ECH (the cursor stays) or EL, with a pen that has a plain background.
        if (blank && (abilities_.erase_characters || abilities_.erase_line)) {
          const int erase_pen = PlainPen(pen) ? pen : 0;
          const std::size_t erase_base = base + Sgr(pen, erase_pen, nullptr);
          const int run = blank_run[x];
          if (abilities_.erase_line && x + run == kColumns) {
            relax(end_state(x, erase_pen), erase_base + 3,
                  MakeStep(StepKind::kEraseLine, node, x, 0, x, erase_pen));
          }
          const int last = last_blank_change[x];
          if (abilities_.erase_characters && last >= x) {
            const int count = last - x + 1;
            const std::size_t erased =
                erase_base + 3 + static_cast<std::size_t>(CountLength(count));
            const int resume_end = next_change[last + 1];
            for (int y = std::max(last + 1, resume_end - kLongestRewrite);
                 y <= resume_end && y < kColumns; ++y) {
              if (Next(r, y).cells == 0) continue;
              relax(Node(y, true, local(erase_pen)), erased + MoveInRow(x, y, nullptr),
                    MakeStep(StepKind::kErase, node, x, count, y, erase_pen));
            }
            if (resume_end == kColumns)
              relax(end_state(x, erase_pen), erased,
                    MakeStep(StepKind::kErase, node, x, count, -1, erase_pen));
          }
        }
      }
    }
    for (int row_pen = 0; row_pen < pens; ++row_pen) {
      const int pen = row_pen_global_[static_cast<std::size_t>(row_pen)];
      const int node = Node(kColumns, false, row_pen);
      if (cost[static_cast<std::size_t>(node)] < kNever)
        relax(end_state(-1, pen), cost[static_cast<std::size_t>(node)],
              MakeStep(StepKind::kJump, node, kColumns, 0, -1, pen));
    }
    // Only the states of the row's own pens are written: the next row reads no other.
    for (int c = 0; c <= kColumns; ++c) {
      for (int row_pen = 0; row_pen < pens; ++row_pen) {
        ends[State(c, row_pen_global_[static_cast<std::size_t>(row_pen)])] =
            cost[static_cast<std::size_t>(EndNode(c, row_pen))];
      }
    }
    return true;
  }

  int PenIndex(const Pen& pen) const {
    for (std::size_t i = 0; i < pens_.size(); ++i)
      if (pens_[i] == pen) return static_cast<int>(i);
    return 0;
  }

  // Writes one step of the plan on row r; `row` and `column` follow the terminal cursor.
  void Emit(std::string& out, const Step& step, int& row, int& column, int r) {
    switch (step.kind) {
      case StepKind::kEntry:
        Move(row, column, r, step.to, &out);
        row = r;
        column = step.to;
        return;
      case StepKind::kLocate:
      case StepKind::kJump:
        if (step.to >= 0 && step.to != column) MoveInRow(column, step.to, &out);
        if (step.to >= 0) column = step.to;
        return;
      case StepKind::kGlyph:
      case StepKind::kRepeat:
      case StepKind::kPlaced: {
        const Cell& cell = Next(r, step.column);
        Sgr(pen_, step.pen, &out);
        pen_ = step.pen;
        if (step.kind == StepKind::kPlaced) {
          out += "  ";
          if (step.to < kColumns) {
            out += "\b\b";
          } else {
            MoveInRow(-1, step.column, &out);
          }
        }
        out += p_.Text(cell);
        if (step.kind == StepKind::kRepeat) AppendCsi(out, step.count, 'b');
        column = cell.placed || step.to >= kColumns ? -1 : step.to;
        return;
      }
      case StepKind::kErase:
        Sgr(pen_, step.pen, &out);
        pen_ = step.pen;
        AppendCsi(out, step.count, 'X');
        if (step.to >= 0) {
          MoveInRow(column, step.to, &out);
          column = step.to;
        }
        return;
      case StepKind::kEraseLine:
        Sgr(pen_, step.pen, &out);
        pen_ = step.pen;
        out += "\x1b[K";
        return;
    }
  }

  // The row pen of a pen (of the frame's).
  int RowPen(int pen) const { return row_pen_local_[static_cast<std::size_t>(pen)]; }

  Presenter& p_;
  const std::array<bool, kRows>& rows_;
  // The pens of the row being planned: each row pen's pen, and each pen's row pen (-1: none).
  std::vector<int> row_pen_global_;
  std::vector<int> row_pen_local_;
  int row_pens_ = 1;
  const Abilities& abilities_ = p_.abilities_;
  std::vector<Pen> pens_;
  std::vector<std::size_t> sgr_cost_;  // by from * PenCount() + to
  int unknown_pen_ = 0;
  int start_pen_ = 0;
  int pen_ = 0;  // while writing: the terminal's pen
};

// Draws every glyph whose cells differ from the shown frame, then places the cursor.
std::string Presenter::Frame(const Planes& planes, ConsoleCursor cursor) {
  std::string out;
  const bool repaint = !valid_;
  if (repaint) {
    // After the clear the terminal shows plain blanks, so only the rest needs drawing.
    out = kClearAll;
    shown_.fill(Cell{});
    pen_ = Pen{};
    cursor_column_ = 0;
    cursor_row_ = 0;
    valid_ = true;
  }
  Render(planes, next_);
  // A row rendered as before shows on the terminal as it is, unless everything is repainted.
  std::array<bool, kRows> rows = row_changed_;
  if (repaint) rows.fill(true);
  const int cursor_row = std::clamp(cursor.row, 0, kRows - 1);
  const bool shown = cursor.shown && cursor_row < shown_rows_;
  const ConsoleCursor placed{std::clamp(cursor.column, 0, kColumns - 1), cursor_row, shown};
  Planner(*this, rows).Write(out, placed);
  if (shown) {
    if (cursor_visible_ != true) out += kShowCursor;
    cursor_visible_ = true;
  } else {
    if (cursor_visible_ != false) out += kHideCursor;
    cursor_visible_ = false;
  }
  return out;
}

// Clears the terminal and writes the notice in the terminal's charset. Its Shift-JIS bytes are
// the most columns it takes anywhere (× may be drawn one column wide).
std::string Presenter::TooSmallNotice(int columns, int rows) {
  Invalidate();
  const auto size = [](int width, int height) {
    return std::to_string(width) + std::string("×"_sj) + std::to_string(height);
  };
  std::string notice = std::string("端末を "_sj) + size(kColumns, kFewestRows) +
                       std::string(" 以上にしてください (現在 "_sj) + size(columns, rows) + ")";
  // One column short of the edge, so no terminal wraps the line.
  notice.resize(SjisCutLength(notice, static_cast<std::size_t>(std::max(columns - 1, 0))));
  std::string out(kClearAll);
  const Charset terminal = glyph_options_.sjis_terminal ? Charset::ShiftJis() : converted_to_;
  out += terminal.FromSjis(notice);
  out += kHideCursor;
  return out;
}

// Prints rows line by line with CR LF; an uncertain-width glyph is placed with CHA within its line.
std::string Presenter::FinalText(const Planes& planes, int rows) {
  rows = std::clamp(rows, 0, kRows);
  Render(planes, next_);
  rendered_ = false;  // the next frame compares every row again
  std::string out;
  std::optional<Pen> pen;  // unknown until the first SGR
  for (int row = 0; row < rows; ++row) {
    const Cell* line = &next_[static_cast<std::size_t>(row * kColumns)];
    int end = kColumns;
    while (end > 0 && line[end - 1] == Cell{}) --end;
    int column = 0;
    while (column < end) {
      const Cell& cell = line[column];
      const bool plain_blank = cell.glyph == kBlankGlyph && cell.pen == Pen{};
      if (!(plain_blank && pen && !pen->reverse && !pen->underline)) {
        out += SgrChange(pen, cell.pen);
        pen = cell.pen;
      }
      if (cell.placed) {
        out += "  ";
        out += CursorColumn(column);
        out += Text(cell);
        out += CursorColumn(column + 2);
      } else {
        out += Text(cell);
      }
      column += std::max<int>(cell.cells, 1);
    }
    // Back to plain before the line feed, so a scrolled-in line is not filled with a colour.
    if (pen && *pen != Pen{}) {
      out += kResetSgr;
      pen = Pen{};
    }
    out += "\r\n";
  }
  out += kResetSgr;
  return out;
}

}  // namespace console
