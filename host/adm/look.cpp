// The standard look of every item kind, drawn with GDI in the colours of classic dialogs.
// A look is drawn from a copy of the item's state taken under the toolkit's mutex, so that drawing
// (which may take a while) never holds it. docs/adm.md shows and describes each look.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "host/adm/state.h"

namespace host::adm::detail {

namespace {

constexpr COLORREF kHighlight = RGB(10, 36, 106);  // selection and progress, as classic Windows
constexpr COLORREF kDarkShadow = RGB(64, 64, 64);
constexpr int kSpinArrowWidth = 11;
constexpr int kPopupButtonWidth = 16;
constexpr int kCheckBoxSize = 13;
constexpr int kRadioSize = 12;

// The initializers ask Windows again for each new object. DrawDefault builds one per drawing, so a
// changed system colour scheme shows at the next repaint.
struct Colors {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    COLORREF window = GetSysColor(COLOR_WINDOW);
};

// ---- Fonts ---------------------------------------------------------------------------------------

struct FontCode {
    ADMInt32 code;
    int height;  // cell height in pixels
    int weight;
    bool italic;
};

// Row 0 must stay the dialog font, because FontIndex falls back to it. The codes have a gap (code
// 9 sits in row 6), so a row is found by searching and a code must not be used as an index.
constexpr FontCode kFonts[] = {
    {0, 13, FW_NORMAL, false},  // dialog
    {1, 13, FW_BOLD, false},    // dialog bold
    {2, 13, FW_NORMAL, true},   // dialog italic
    {3, 11, FW_NORMAL, false},  // small
    {4, 11, FW_BOLD, false},    // small bold
    {5, 11, FW_NORMAL, true},   // small italic
    {9, 12, FW_BOLD, false},    // heading
};

// The row of a font code; unknown codes are the dialog font.
size_t FontIndex(ADMInt32 code)
{
    for (size_t i = 0; i < std::size(kFonts); ++i) {
        if (kFonts[i].code == code) return i;
    }
    return 0;
}

int FontHeight(ADMInt32 code)
{
    return kFonts[FontIndex(code)].height;
}

// The fonts are made on first use and kept for the life of the process.
HFONT FontFor(ADMInt32 code)
{
    // Guards the cache below, since fonts can be asked for on different threads. It is separate
    // from the toolkit's mutex, which DrawDefault no longer holds when it comes here.
    static std::mutex mutex;
    static std::array<HFONT, std::size(kFonts)> fonts{};
    const size_t index = FontIndex(code);
    std::lock_guard lock(mutex);
    // A failed CreateFontA leaves the slot null, so the next request for that font tries again.
    if (!fonts[index]) {
        const FontCode& f = kFonts[index];
        fonts[index] = CreateFontA(f.height, 0, 0, 0, f.weight, f.italic ? 1 : 0, 0, 0, ANSI_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_SWISS, "Arial Narrow");
    }
    return fonts[index];
}

// ---- Drawing helpers -----------------------------------------------------------------------------

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    // Callers rely on empty and inverted rectangles being dropped, for example a progress bar at
    // zero or a field too small for its border. The right and bottom bounds are exclusive: left 1
    // and right 4 paint columns 1 to 3.
    if (right <= left || bottom <= top) return;
    const RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Fill(HDC dc, const RECT& r, COLORREF color)
{
    Fill(dc, r.left, r.top, r.right, r.bottom, color);
}

// A one-pixel outline: `topLeft` on the top and left edges, `bottomRight` on the others.
void Edge(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The first two strips stop one pixel short, so the top right and bottom left corners belong
    // to `bottomRight`. For a 10 by 10 rectangle at the origin, the top strip covers columns 0 to
    // 8 and the right strip paints column 9 from row 0 down to row 9.
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

RECT Shrink(const RECT& r, int by)
{
    // A rectangle narrower than twice `by` comes out inverted: 0 to 3 shrunk by 2 gives 2 to 1.
    // Fill paints nothing for such a result.
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// The two-pixel border of a field (text, list): sunk into the dialog.
void Sunken(HDC dc, const RECT& r, const Colors& c)
{
    Edge(dc, r, c.shadow, c.light);
    Edge(dc, Shrink(r, 1), kDarkShadow, c.face);
}

// The two-pixel border of a button: raised from the dialog.
void Raised(HDC dc, const RECT& r, const Colors& c)
{
    Edge(dc, r, c.light, kDarkShadow);
    Edge(dc, Shrink(r, 1), c.face, c.shadow);
}

// A pressed button.
void Pressed(HDC dc, const RECT& r, const Colors& c)
{
    // The lighting of Raised turned round: dark at the top and left, light at the bottom and
    // right, so the face seems to lie below the dialog.
    Edge(dc, r, kDarkShadow, c.light);
    Edge(dc, Shrink(r, 1), c.shadow, c.face);
}

// An etched line box, as group frames have.
void Etched(HDC dc, const RECT& r, const Colors& c)
{
    // Two outlines, the light one a pixel further right and down. Both are one pixel smaller than
    // `r`, so the pair just fits inside it. The light one comes second and wins where they cross.
    Edge(dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, c.shadow, c.shadow);
    Edge(dc, RECT{r.left + 1, r.top + 1, r.right, r.bottom}, c.light, c.light);
}

int TextWidth(HDC dc, std::string_view text)
{
    SIZE size{0, 0};
    // Measures with the font selected into `dc`, so it agrees with Text only after DrawDefault has
    // selected the item's font. An empty text has width 0.
    if (!text.empty()) GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void Text(HDC dc, std::string_view text, RECT r, UINT format, COLORREF color)
{
    if (text.empty()) return;
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX shows an ampersand as itself instead of underlining the next character. The
    // transparent background mode keeps what was painted beneath, which highlights and embossed
    // text need.
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

// Text of a disabled item: grey, embossed with a light copy one pixel down and right.
void GreyText(HDC dc, std::string_view text, RECT r, UINT format, const Colors& c)
{
    // The light copy goes first so that the grey one covers it where they overlap. In the other
    // order the letters would look eaten away.
    Text(dc, text, RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, format, c.light);
    Text(dc, text, r, format, c.gray);
}

UINT Alignment(ADMInt32 justify)
{
    switch (justify) {
        case 1: return DT_CENTER;
        case 2: return DT_RIGHT;
        default: return DT_LEFT;
    }
}

// A small filled triangle pointing up (+1), down (-1), or right (0), centred on (cx, cy), `size`
// pixel rows (or columns) deep.
void Triangle(HDC dc, int cx, int cy, int direction, COLORREF color, int size = 4)
{
    // Up and down triangles are built from rows 1, 3, 5 and 7 pixels wide for size 4, starting at
    // the tip: upward they run from cy - 2 to cy + 1, downward from cy + 1 back to cy - 2. A
    // right-pointing one is built from columns cx - 1 to cx + 2, with heights 7, 5, 3 and 1.
    for (int i = 0; i < size; ++i) {
        if (direction == 0) {
            Fill(dc, cx - size / 2 + 1 + i, cy - size + 1 + i, cx - size / 2 + 2 + i, cy + size - i, color);
        } else {
            const int row = direction > 0 ? cy - size / 2 + i : cy + (size - 1) / 2 - i;
            Fill(dc, cx - i, row, cx + i + 1, row + 1, color);
        }
    }
}

// ---- The state a look is drawn from -------------------------------------------------------------

struct RowLook {
    std::string text;
    int depth = 0;
    bool expander = false;
    bool expanded = false;
    bool selected = false;
    bool enabled = true;
};

// Owns its texts and rows instead of pointing into the item, so it stays valid if the item changes
// or goes away once Snapshot has released the lock.
struct Look {
    Kind kind = Kind::Frame;
    int width = 0;
    int height = 0;
    std::string text;
    bool enabled = true;
    bool on = false;
    bool pressed = false;
    bool focused = false;
    std::string edit;
    bool replaceOnType = false;
    double value = 0, minimum = 0, maximum = 0;
    // `justify` matters to static texts and spin edits, `style` to frames; the other looks ignore
    // them.
    ADMInt32 justify = 0, font = 0, style = 0;
    // Stays empty when no entry's handle matches the list's chosen one, and the popup then shows a
    // blank field.
    std::string chosen;  // popups
    std::vector<RowLook> rows;  // hierarchy lists: every visible row
    TreeMetrics metrics;
    int scrollRow = 0;
    int visibleRows = 0;
};

// Copies what the looks need in one locked step, so they see a consistent state. An unknown handle
// returns false and leaves `look` untouched, and DrawDefault then paints nothing.
bool Snapshot(uintptr_t handle, Look& look)
{
    auto lock = Lock();
    auto it = State().itemByHandle.find(handle);
    if (it == State().itemByHandle.end()) return false;
    const Item& item = *it->second;
    look.kind = item.kind;
    look.width = item.bounds.right - item.bounds.left;
    look.height = item.bounds.bottom - item.bounds.top;
    // A spin edit's text is made from its value. The characters being typed are kept apart in
    // `edit`, and DrawSpinEdit chooses between the two by focus.
    look.text = item.kind == Kind::SpinEdit ? FormatSpinValue(item, item.value) : item.text;
    look.enabled = item.enabled;
    look.on = item.on;
    // Both flags must be set: an item that is pressed while `pressInside` is false is drawn as
    // released.
    look.pressed = item.pressed && item.pressInside;
    look.focused = item.focused;
    look.edit = item.edit;
    look.replaceOnType = item.replaceOnType;
    look.value = item.value;
    look.minimum = item.minimum;
    look.maximum = item.maximum;
    look.justify = item.justify;
    look.font = item.font;
    look.style = item.style;
    if (item.list) {
        for (const auto& entry : item.list->entries) {
            if (entry->handle == item.list->chosen) look.chosen = entry->text;
        }
    }
    if (item.tree) {
        // The rows refer to entries the item owns, so their texts and flags are copied here,
        // before the lock is released.
        for (const TreeRow& row : VisibleTreeRowsLocked(item)) {
            look.rows.push_back(RowLook{row.entry->text, row.depth, row.expander, row.entry->expanded,
                                        row.entry->selected, row.entry->enabled});
        }
        look.metrics = item.metrics;
        look.visibleRows = TreeVisibleRowCount(item);
        // Keeps the last page full when the list has become shorter than its scroll position. With
        // 20 rows and 8 visible the limit is 12, so a stored position of 15 is drawn as 12. When
        // everything fits the limit is 0. The item's own position is not changed.
        const int maxScroll = std::max(0, static_cast<int>(look.rows.size()) - look.visibleRows);
        look.scrollRow = std::clamp(item.scrollRow, 0, maxScroll);
    }
    return true;
}

// ---- The looks -----------------------------------------------------------------------------------

void DrawFrame(HDC dc, const Look& l, const Colors& c)
{
    // Paints just the outline and the title, without filling the interior, so what is already
    // drawn inside the frame stays visible.
    const RECT all{0, 0, l.width, l.height};
    const int lineHeight = FontHeight(l.font);
    const bool titled = !l.text.empty();
    switch (l.style) {
        case 1:
            Edge(dc, all, c.shadow, c.light);
            break;
        case 2:
            Edge(dc, all, c.light, c.shadow);
            break;
        default: {
            // Lowers the top line to the middle of the title's height, so the title sits across
            // it: a font 13 pixels high puts the line at 6. Without a title the line runs along
            // the top edge.
            const int top = titled ? lineHeight / 2 : 0;
            Etched(dc, RECT{0, top, l.width, l.height}, c);
            break;
        }
    }
    if (!titled) return;
    const int tw = TextWidth(dc, l.text);
    int x = 6;
    // Centres the title together with its margin of 2 pixels on either side. A frame 100 wide with
    // a text of 40 gives x = 28, so the title covers 28 to 72. The max keeps a title wider than
    // the frame from starting left of it.
    if (l.style == 3) x = std::max(0, (l.width - tw) / 2 - 2);
    if (l.style == 1 || l.style == 2) x = 2;
    const RECT title{x, l.style == 1 || l.style == 2 ? 1 : 0, x + tw + 4, lineHeight + 1};
    // Clears the etched line behind the title, margin included. Styles 1 and 2 have their border
    // at the outer edge and place the title one pixel below it, so there is nothing to clear.
    if (l.style != 1 && l.style != 2) Fill(dc, title, c.face);
    const RECT textRect{title.left + 2, title.top, title.right, title.bottom};
    const UINT format = DT_LEFT | DT_SINGLELINE | DT_NOCLIP;
    l.enabled ? Text(dc, l.text, textRect, format, c.text) : GreyText(dc, l.text, textRect, format, c);
}

void DrawStaticText(HDC dc, const Look& l, const Colors& c)
{
    Fill(dc, 0, 0, l.width, l.height, c.face);
    const RECT r{0, 0, l.width, l.height};
    // Word wrapping makes this a multi-line text, which starts at the top: DT_VCENTER works with
    // DT_SINGLELINE alone.
    const UINT format = Alignment(l.justify) | DT_WORDBREAK;
    l.enabled ? Text(dc, l.text, r, format, c.text) : GreyText(dc, l.text, r, format, c);
}

void DrawSpinEdit(HDC dc, const Look& l, const Colors& c)
{
    const RECT all{0, 0, l.width, l.height};
    Fill(dc, Shrink(all, 2), l.enabled ? c.window : c.face);
    Sunken(dc, all, c);
    // At 22 pixels or less the arrows would take half the width or more, so they are left out and
    // the text gets the whole field.
    const bool arrows = l.width > 2 * kSpinArrowWidth;
    const int textRight = arrows ? l.width - 2 - kSpinArrowWidth : l.width - 2;
    if (arrows) {
        const int left = l.width - 2 - kSpinArrowWidth;
        const int mid = l.height / 2;
        const RECT up{left, 2, l.width - 2, mid};
        const RECT down{left, mid, l.width - 2, l.height - 2};
        Fill(dc, up, c.face);
        Fill(dc, down, c.face);
        Edge(dc, up, c.light, c.shadow);
        Edge(dc, down, c.light, c.shadow);
        const COLORREF arrow = l.enabled ? c.text : c.gray;
        // Fits the triangles into half the height: a field 20 high has mid = 10 and gives size 3,
        // one 12 high gives size 1. The lower limit keeps an arrow visible in very low fields.
        const int size = std::clamp((mid - 2 - 2) / 2, 1, 4);
        Triangle(dc, left + kSpinArrowWidth / 2, (up.top + up.bottom) / 2, 1, arrow, size);
        Triangle(dc, left + kSpinArrowWidth / 2, (down.top + down.bottom - 1) / 2, -1, arrow, size);
    }
    // With focus the typed characters are shown as they are, even if they are not yet a valid
    // number; without it, the formatted value.
    const std::string& shown = l.focused ? l.edit : l.text;
    const RECT r{4, 2, textRight - 2, l.height - 2};
    const UINT format = Alignment(l.justify) | DT_SINGLELINE | DT_VCENTER;
    if (!l.enabled) {
        Text(dc, shown, r, format, c.gray);
        return;
    }
    if (l.focused && l.replaceOnType && !shown.empty()) {
        // The whole text is selected: the next character typed replaces it.
        const int tw = TextWidth(dc, shown);
        // Finds where DrawTextA will put the text, so the highlight lies exactly behind it.
        // Centred between 4 and 60, a text 20 wide starts at (4 + 60 - 20) / 2 = 22. The fill
        // below is limited to the field, as long texts can reach past it.
        int x = r.left;
        if (Alignment(l.justify) == DT_CENTER) x = (r.left + r.right - tw) / 2;
        if (Alignment(l.justify) == DT_RIGHT) x = r.right - tw;
        Fill(dc, std::max<int>(x, r.left), 3, std::min<int>(x + tw, r.right), l.height - 3, kHighlight);
        Text(dc, shown, r, format, c.window);
        return;
    }
    Text(dc, shown, r, format, c.text);
    if (l.focused) {
        // The caret after the last character (left alignment; elsewhere at the text's end too).
        const int tw = TextWidth(dc, shown);
        int x = r.left + tw;
        if (Alignment(l.justify) == DT_CENTER) x = (r.left + r.right + tw) / 2;
        if (Alignment(l.justify) == DT_RIGHT) x = r.right;
        // A text wider than the field would push the caret out of sight, so it stops at the last
        // column inside.
        x = std::min<int>(x, r.right - 1);
        Fill(dc, x, 4, x + 1, l.height - 4, c.text);
    }
}

void DrawCheckBox(HDC dc, const Look& l, const Colors& c)
{
    Fill(dc, 0, 0, l.width, l.height, c.face);
    const int top = (l.height - kCheckBoxSize) / 2;
    const RECT box{0, top, kCheckBoxSize, top + kCheckBoxSize};
    Fill(dc, Shrink(box, 2), l.enabled && !l.pressed ? c.window : c.face);
    Sunken(dc, box, c);
    if (l.on) {
        // A check mark: two strokes three pixels thick.
        const COLORREF mark = l.enabled ? c.text : c.gray;
        const int x = box.left + 3;
        const int y = box.top + 5;
        // The first stroke goes down to the right over three columns, the second up to the right
        // over four. Counted from the box's corner, the mark covers columns 3 to 9 and rows 3 to
        // 9, which stays inside the two-pixel border.
        for (int i = 0; i < 3; ++i) Fill(dc, x + i, y + i, x + i + 1, y + i + 3, mark);
        for (int i = 0; i < 4; ++i) Fill(dc, x + 3 + i, y + 1 - i, x + 4 + i, y + 4 - i, mark);
    }
    const RECT r{kCheckBoxSize + 4, 0, l.width, l.height};
    const UINT format = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
    l.enabled ? Text(dc, l.text, r, format, c.text) : GreyText(dc, l.text, r, format, c);
}

void DrawRadioButton(HDC dc, const Look& l, const Colors& c)
{
    Fill(dc, 0, 0, l.width, l.height, c.face);
    const int top = (l.height - kRadioSize) / 2;
    // With an even size the centre falls between pixels, at 5.5, which makes the circle
    // symmetrical.
    const double centre = (kRadioSize - 1) / 2.0;
    const COLORREF inside = l.enabled && !l.pressed ? c.window : c.face;
    for (int y = 0; y < kRadioSize; ++y) {
        for (int x = 0; x < kRadioSize; ++x) {
            // The distance from the centre picks the ring. In row 5, column 0 is 5.52 away and
            // gets the outer ring, column 1 at 4.53 the inner ring and column 2 at 3.54 the
            // inside. The dot takes column 4 at 1.58, but not pixel (4, 4) at 2.12.
            const double d = std::hypot(x - centre, y - centre);
            const bool upperLeft = x + y < kRadioSize - 1;
            COLORREF color;
            if (d <= 4.2) {
                color = l.on && d <= 1.9 ? (l.enabled ? c.text : c.gray) : inside;
            } else if (d <= 5.1) {
                color = upperLeft ? kDarkShadow : c.face;
            } else if (d <= 6.0) {
                color = upperLeft ? c.shadow : c.light;
            } else {
                // Pixels beyond the outer ring keep the face colour painted above, which rounds
                // off the corners.
                continue;
            }
            SetPixel(dc, x, top + y, color);
        }
    }
    const RECT r{kRadioSize + 4, 0, l.width, l.height};
    const UINT format = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
    l.enabled ? Text(dc, l.text, r, format, c.text) : GreyText(dc, l.text, r, format, c);
}

void DrawPopup(HDC dc, const Look& l, const Colors& c)
{
    const RECT all{0, 0, l.width, l.height};
    Fill(dc, Shrink(all, 2), l.enabled ? c.window : c.face);
    Sunken(dc, all, c);
    // The button shrinks with a narrow popup so that it stays within the border: a width of 15
    // leaves 11 pixels for it, and below 4 it has none.
    const int buttonWidth = std::min(kPopupButtonWidth, std::max(0, l.width - 4));
    const RECT button{l.width - 2 - buttonWidth, 2, l.width - 2, l.height - 2};
    Fill(dc, button, c.face);
    Raised(dc, button, c);
    Triangle(dc, (button.left + button.right) / 2, (button.top + button.bottom) / 2, -1,
             l.enabled ? c.text : c.gray);
    const RECT r{5, 2, button.left - 1, l.height - 2};
    Text(dc, l.chosen, r, DT_LEFT | DT_SINGLELINE | DT_VCENTER, l.enabled ? c.text : c.gray);
}

void DrawSlider(HDC dc, const Look& l, const Colors& c)
{
    Fill(dc, 0, 0, l.width, l.height, c.face);
    const int mid = l.height / 2;
    const RECT groove{kSliderInset - 1, mid - 2, l.width - kSliderInset + 1, mid + 2};
    Fill(dc, Shrink(groove, 1), l.enabled ? c.window : c.face);
    Edge(dc, groove, c.shadow, c.light);
    const int x0 = kSliderInset;
    const int x1 = l.width - 1 - kSliderInset;
    // An empty or reversed range keeps t at 0, which avoids dividing by zero and puts the thumb at
    // the left end.
    double t = 0;
    if (l.maximum > l.minimum) t = std::clamp((l.value - l.minimum) / (l.maximum - l.minimum), 0.0, 1.0);
    // The thumb's centre moves between the two insets. For a range of 0 to 200, a value of 50
    // gives t = 0.25, or 25 pixels along a travel of 100. The max holds the thumb at x0 when the
    // slider is too narrow to have any travel.
    const int x = x0 + static_cast<int>(std::lround(t * std::max(0, x1 - x0)));
    // The right bound is exclusive, so the + 1 gives the thumb as many columns to the right of x
    // as to the left.
    const RECT thumb{x - kSliderThumbWidth / 2, 0, x + kSliderThumbWidth / 2 + 1, l.height};
    Fill(dc, Shrink(thumb, 1), c.face);
    Edge(dc, thumb, c.light, kDarkShadow);
    if (l.height > 4) Edge(dc, Shrink(thumb, 1), c.face, c.shadow);
}

void DrawPushButton(HDC dc, const Look& l, const Colors& c)
{
    const RECT all{0, 0, l.width, l.height};
    Fill(dc, all, c.face);
    l.pressed ? Pressed(dc, all, c) : Raised(dc, all, c);
    // Moves the label one pixel right and down with the pressed face.
    const int shift = l.pressed ? 1 : 0;
    const RECT r{2 + shift, 2 + shift, l.width - 2 + shift, l.height - 2 + shift};
    const UINT format = DT_CENTER | DT_SINGLELINE | DT_VCENTER;
    l.enabled ? Text(dc, l.text, r, format, c.text) : GreyText(dc, l.text, r, format, c);
}

void DrawProgressBar(HDC dc, const Look& l, const Colors& c)
{
    const RECT all{0, 0, l.width, l.height};
    Fill(dc, all, c.face);
    Edge(dc, all, c.shadow, c.light);
    double t = 0;
    if (l.maximum > l.minimum) t = std::clamp((l.value - l.minimum) / (l.maximum - l.minimum), 0.0, 1.0);
    const int inner = std::max(0, l.width - 2);
    // The share is taken of the width inside the outline: at a width of 102, a quarter fills 25 of
    // 100 pixels. Values outside the range were limited above, so the bar cannot run over its
    // border.
    const int filled = static_cast<int>(std::lround(t * inner));
    Fill(dc, 1, 1, 1 + filled, l.height - 1, l.enabled ? kHighlight : c.shadow);
}

void DrawHierarchyList(HDC dc, const Look& l, const Colors& c)
{
    const RECT all{0, 0, l.width, l.height};
    Fill(dc, Shrink(all, 2), c.window);
    Sunken(dc, all, c);
    // A height of at least 1 makes y grow with every row. At 0 the rows would lie on top of each
    // other and the loop would never reach its break at the bottom.
    const int rowHeight = std::max(1, l.metrics.entryHeight);
    const bool scrolls = static_cast<int>(l.rows.size()) > l.visibleRows;
    const int scrollBar = scrolls ? 12 : 0;
    const RECT content{2, 2, l.width - 2 - scrollBar, l.height - 2};
    // Keeps rows off the border and the scroll bar. A rectangle wholly outside comes back empty or
    // inverted, which Fill ignores and the text step below tests for.
    auto clip = [&](RECT r) {
        r.left = std::max(r.left, content.left);
        r.top = std::max(r.top, content.top);
        r.right = std::min(r.right, content.right);
        r.bottom = std::min(r.bottom, content.bottom);
        return r;
    };
    for (size_t i = static_cast<size_t>(l.scrollRow); i < l.rows.size(); ++i) {
        // Rows are placed relative to the first one shown: with a height of 16 and scrollRow 3,
        // row 5 lies at 2 + 2 * 16 = 34.
        const int y = 2 + static_cast<int>(i - static_cast<size_t>(l.scrollRow)) * rowHeight;
        if (y >= content.bottom) break;
        const RowLook& row = l.rows[i];
        const RECT rowRect = clip(RECT{content.left, y, content.right, y + rowHeight});
        if (row.selected) Fill(dc, rowRect, kHighlight);
        const int x0 = 2 + row.depth * l.metrics.indentation;
        // Triangle is not clipped, so the arrow is left out unless its whole column fits. It
        // points down for an expanded row and right for a collapsed one.
        if (row.expander && x0 + kExpanderWidth <= content.right) {
            const COLORREF arrow = row.selected ? c.window : kDarkShadow;
            Triangle(dc, x0 + kExpanderWidth / 2 - 1, y + rowHeight / 2, row.expanded ? -1 : 0, arrow);
        }
        const int boxLeft = x0 + kExpanderWidth;
        // The width counts from x0, before the expander column, so the text box itself is narrower
        // by kExpanderWidth. An entryWidth of 0 or less stands for the full content width.
        const int entryWidth = l.metrics.entryWidth > 0 ? l.metrics.entryWidth : content.right - content.left;
        RECT text{boxLeft, y, x0 + entryWidth, y + rowHeight};
        const ADMRect& tr = l.metrics.textRect;
        // A non-empty textRect replaces the default box and is relative to the area after the
        // expander: with boxLeft 30, a left of 4 and a right of 84 give 34 to 114.
        if (tr.right > tr.left && tr.bottom > tr.top) {
            text = RECT{boxLeft + tr.left, y + tr.top, boxLeft + tr.right, y + tr.bottom};
        }
        text = clip(text);
        if (text.right > text.left) {
            const COLORREF color = row.selected ? c.window : (row.enabled ? c.text : c.gray);
            Text(dc, row.text, RECT{text.left + 2, text.top, text.right, text.bottom},
                 DT_LEFT | DT_SINGLELINE | DT_VCENTER, color);
        }
        // Drawn last, on the row's bottom pixel line, so the divider stays visible across a
        // selected row's highlight.
        if (l.metrics.divided) {
            Fill(dc, clip(RECT{content.left, y + rowHeight - 1, content.right, y + rowHeight}), c.face);
        }
    }
    if (scrolls) {
        const RECT bar{content.right, 2, l.width - 2, l.height - 2};
        Fill(dc, bar, c.face);
        const int track = bar.bottom - bar.top;
        const int count = static_cast<int>(l.rows.size());
        // The thumb's share of the track is the visible share of the rows: 8 of 20 rows on a track
        // of 100 give 40. The minimum of 8 keeps it visible in very long lists.
        const int thumbHeight = std::max(8, track * l.visibleRows / std::max(1, count));
        const int range = std::max(1, count - l.visibleRows);
        // Multiplies before dividing, as integer division would otherwise lose the fraction. With
        // the same numbers the range is 12 and 60 pixels are free: scrollRow 6 puts the thumb at
        // 30, and scrollRow 12 at 60, where it ends flush with the track.
        const int thumbTop = bar.top + (track - thumbHeight) * l.scrollRow / range;
        const RECT thumb{bar.left, thumbTop, bar.right, thumbTop + thumbHeight};
        Fill(dc, thumb, c.face);
        Raised(dc, thumb, c);
    }
}

}  // namespace

void DrawDefault(uintptr_t item, HDC dc)
{
    Look look;
    if (!dc || !Snapshot(item, look)) return;
    const Colors colors;
    // The font has to be selected before any look runs, because TextWidth and Text both use the
    // one in `dc`.
    HGDIOBJ previous = SelectObject(dc, FontFor(look.font));
    switch (look.kind) {
        case Kind::Frame: DrawFrame(dc, look, colors); break;
        case Kind::StaticText: DrawStaticText(dc, look, colors); break;
        case Kind::SpinEdit: DrawSpinEdit(dc, look, colors); break;
        case Kind::CheckBox: DrawCheckBox(dc, look, colors); break;
        case Kind::RadioButton: DrawRadioButton(dc, look, colors); break;
        case Kind::PopupList: DrawPopup(dc, look, colors); break;
        case Kind::Slider: DrawSlider(dc, look, colors); break;
        case Kind::PushButton: DrawPushButton(dc, look, colors); break;
        case Kind::ProgressBar: DrawProgressBar(dc, look, colors); break;
        case Kind::HierarchyList: DrawHierarchyList(dc, look, colors); break;
    }
    // Gives the caller's font back, so the shared cached font does not stay selected in a context
    // it knows nothing about.
    if (previous) SelectObject(dc, previous);
}

HFONT FontOfCode(ADMInt32 code)
{
    // The handle belongs to the cache in FontFor and is shared by everyone using that code, so
    // callers must not delete it.
    return FontFor(code);
}

}  // namespace host::adm::detail
