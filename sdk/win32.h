// The subset of the Win32 interface that the plug-in and the host's dialog toolkit are written
// against. On Windows it is the system's own: this header includes <windows.h>, <mmsystem.h> and
// <process.h>, and adds only the two mouse-coordinate macros of <windowsx.h>. Elsewhere libwinlite.so serves it; names, calling shapes and
// semantics are Win32's, and the differences that a 64-bit Linux process forces are listed here and
// nowhere else:
//
// - Handles and the LPARAM/WPARAM/LRESULT family are pointer-sized, as on 64-bit Windows.
//   SetWindowLongA/GetWindowLongA take and return LONG_PTR, so that GWL_WNDPROC and GWL_USERDATA
//   hold a full pointer (64-bit Windows spells these SetWindowLongPtrA; both spellings exist here).
//   On 32-bit Windows LONG and LONG_PTR are both 32 bits wide, so code written against this header
//   stores pointers the same way on both targets.
// - LONG, DWORD and the other fixed-size integers have their Win32 sizes (32 bits), not the sizes
//   of Linux's long.
// - Calling conventions (WINAPI, CALLBACK) expand to nothing.
// - Windows have no non-client area: a window's rectangle and its client rectangle have the same
//   size, and a top-level window's screen position is its (x, y) from CreateWindowExA/MoveWindow.
// - Modal calls (MessageBoxA, TrackPopupMenuEx) never block; see winlite.h for how their answers
//   are given.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32

// Without min and max macros (they break std::min and std::max) and without the rarely used parts.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <mmsystem.h>
#include <process.h>

// Mouse coordinates in lParam are signed 16-bit (these two come from <windowsx.h>, whose other
// macros would shadow ordinary names).
#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif

#else  // winlite's declarations

#define WINAPI
#define CALLBACK
#define APIENTRY

extern "C" {

// ---- Basic types ---------------------------------------------------------------------------------

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef int16_t SHORT;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Laid out as 0x00BBGGRR with red in the lowest byte, so web-style 0xRRGGBB constants have red and
// blue swapped if stored here directly.
typedef DWORD COLORREF;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef UINT MMRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef void* HANDLE;
// Pointers to distinct incomplete structs: they cannot be dereferenced, and the compiler rejects
// an HDC passed where an HWND is expected.
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;
// The GDI object types are all the same type as HGDIOBJ, so the result of SelectObject needs no
// cast, but a font passed where a brush belongs compiles without complaint.
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef struct HMENU__* HMENU;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HRSRC__* HRSRC;
typedef void* HGLOBAL;
typedef struct HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;

// Right and bottom are exclusive.
typedef struct tagRECT {
    // Width is right - left: {10, 20, 110, 70} is 100 by 50, and its last pixel column is 109.
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

// The BYTE casts cut each channel to 8 bits, so 256 becomes 0 instead of spilling into the next
// channel. RGB(0x12, 0x34, 0x56) is 0x12 | 0x3400 | 0x560000, that is 0x00563412.
#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
// Narrowing to WORD first drops blue: 0x00563412 becomes 0x3412, and the shift leaves 0x34.
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Each half is masked to 16 bits before joining, so a negative low half cannot overwrite the high
// one. MAKELONG(5, -3) has the bits 0xFFFD0005, which is negative as a LONG.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The step through DWORD stops a negative LONG from being sign-extended into the upper 32 bits of
// the pointer-sized result: MAKELPARAM(5, -3) is 0x00000000FFFD0005.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// Mouse coordinates in lParam are signed 16-bit.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
// The cast to short restores the sign that HIWORD loses: 0xFFFD reads as -3 rather than 65533. A
// captured mouse dragged above or left of the window gives such values.
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Carries a 16-bit id in a string pointer's place. The result must not be read as text, and an id
// above 65535 loses its upper bits.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// Test a resource name with this before reading it as a string. A null pointer passes too, since
// its upper bits are also zero.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_RCDATA MAKEINTRESOURCEA(10)
// The primary language takes the low 10 bits and the sublanguage the bits above: MAKELANGID(9, 1)
// is 0x400 | 9, or 0x409. The primary value is not masked, so it must stay below 1024.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

// ---- Windows and messages ------------------------------------------------------------------------

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HANDLE hIcon;
    HANDLE hCursor;
    HBRUSH hbrBackground;  // erases the window on WM_ERASEBKGND; null leaves it as it is
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// Height precedes width and y precedes x, the reverse of CreateWindowExA's argument order, so the
// fields are best set and read by name.
typedef struct tagCREATESTRUCTA {
    // The last argument of CreateWindowExA arrives here, which lets a window procedure pick up its
    // object pointer during creation and store it in GWL_USERDATA.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// The L suffix makes this a positive 64-bit value on 64-bit Linux, while the same style held in a
// LONG is negative. Mask with & rather than compare with ==.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
// Contains the WS_BORDER bit, so a caption is present only if (style & WS_CAPTION) == WS_CAPTION;
// a nonzero result alone may mean just a border.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_TABSTOP 0x00010000L
// Includes the 0x00010000 bit that WS_TABSTOP uses, so that bit means a tab stop only on a child
// control.
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
#define CW_USEDEFAULT ((int)0x80000000)

// GetWindowLong indexes.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
// The GWLP names can share the GWL values because the plain calls already carry full pointers
// here.
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

// SetWindowPos insertAfter values.
#define HWND_TOP ((HWND)0)
// These are markers, not windows, and must not be dereferenced or sent messages. As HWND_TOP is
// null, a null insertAfter raises the window; keeping the order takes SWP_NOZORDER.
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

// WM_SIZE wParam.
#define SIZE_RESTORED 0

// WM_ACTIVATE wParam (low word).
#define WA_INACTIVE 0
#define WA_ACTIVE 1

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
// Ends the message loop by making GetMessageA return 0; it is not dispatched to a window
// procedure.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
// Arrives before WM_CREATE, inside CreateWindowExA. Returning FALSE here abandons the creation,
// whereas WM_CREATE does that with -1.
#define WM_NCCREATE 0x0081
// The last message a window receives, after its children are gone, so this is the point to free
// state reached through GWL_USERDATA.
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Takes the place of the second WM_LBUTTONDOWN in a double click, so a control that reacts to each
// press must handle this as a press too.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the button messages, lParam holds screen coordinates, so ScreenToClient is needed before
// hit testing. The wheel distance is the signed high word of wParam.
#define WM_MOUSEWHEEL 0x020A
// Sent to the window losing the capture, also when it released the capture itself, so drag cleanup
// placed here covers both endings and must tolerate running once the drag is over.
#define WM_CAPTURECHANGED 0x0215
#define WM_USER 0x0400

// Mouse key state flags in wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

ULONG_PTR WINAPI RegisterClassA(const WNDCLASSA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND hwnd);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int command);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
// Screen coordinates.
BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
HWND WINAPI GetParent(HWND hwnd);
BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);
int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int WINAPI GetWindowTextLengthA(HWND hwnd);
LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index);
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index);
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam);
LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once, on the calling thread.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the pump; callable from any thread.
BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
void WINAPI PostQuitMessage(int exitCode);
HWND WINAPI SetCapture(HWND hwnd);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
// Bit 0x8000 while the key is down, as the keyboard messages sent so far tell it.
SHORT WINAPI GetKeyState(int virtualKey);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
HWND WINAPI GetActiveWindow(void);
BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
// The window rectangle whose client area is `rect`; windows have no non-client area here, so
// `rect` stays as it is.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
// The direct child of `parent` whose rectangle holds the client point (hidden children included),
// `parent` itself when none does, null when the point lies outside `parent`.
HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
// Callable from any thread.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
BOOL WINAPI UpdateWindow(HWND hwnd);
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// ---- GDI -----------------------------------------------------------------------------------------

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Distance in bytes between rows, to be used for stepping instead of width times pixel size.
    // At 32 bits per pixel, a width of 100 gives 400.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // < 0: rows from the top
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

#define BI_RGB 0
#define DIB_RGB_COLORS 0

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH;

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
// Select this to have Rectangle draw its outline and leave the inside untouched.
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Pen styles.
#define PS_SOLID 0
#define PS_NULL 5

// Brush styles.
#define BS_SOLID 0
#define BS_NULL 1

// Raster operations.
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
// First half of a masked blit: white mask pixels keep the destination and black ones clear it.
// SRCPAINT then ORs in an image whose background is black. In the reverse order the mask would
// erase the image.
#define SRCAND 0x008800C6
// XOR is its own inverse, so the same blit repeated restores the destination.
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define MERGECOPY 0x00C000CA
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// System colours.
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Writes the measured size into the rectangle and draws nothing, so pass a copy if the original is
// still needed.
#define DT_CALCRECT 0x00000400
// Without this an ampersand is swallowed and underlines the next character, so "A&B" shows as
// "AB"; set it for user-supplied text.
#define DT_NOPREFIX 0x00000800

// Font creation.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define OUT_DEVICE_PRECIS 5
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define PROOF_QUALITY 2
#define ANTIALIASED_QUALITY 4
#define NONANTIALIASED_QUALITY 3
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define FF_SWISS 0x20

// The top byte is nonzero, which RGB cannot produce, so this does not collide with a real colour.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

HDC WINAPI GetDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
// Starts black; the pixel format is the 32-bit 0x00BBGGRR of every surface.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
BOOL WINAPI DeleteObject(HGDIOBJ object);
HGDIOBJ WINAPI GetStockObject(int index);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);
DWORD WINAPI GetSysColor(int index);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
// Sets a block of pixels from a device-independent bitmap in one call. winlite takes 32-bit BI_RGB
// bitmaps (each pixel a DWORD 0x00RRGGBB) given whole: startScan 0 and lines the bitmap's height.
int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sourceX,
                             int sourceY, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT colorUse);
int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL WINAPI InvertRect(HDC hdc, const RECT* rect);
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect);
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rop);
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
int WINAPI GetMapMode(HDC hdc);
int WINAPI SetMapMode(HDC hdc, int mode);
// The kinds of clip region ExcludeClipRect answers with (ERROR for a bad DC).
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size);
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName);

// Object types for GetCurrentObject.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7

// ---- Modules and resources -----------------------------------------------------------------------

HMODULE WINAPI LoadLibraryA(LPCSTR path);
BOOL WINAPI FreeLibrary(HMODULE module);
void* WINAPI GetProcAddress(HMODULE module, LPCSTR name);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// Type comes before name here, the reverse of FindResourceA. Both are LPCSTR, so swapped arguments
// compile and the lookup simply fails.
HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
// Last step of the chain FindResourceA, LoadResource, LockResource. The data belongs to the module
// and must not be freed or used after the module is unloaded; its length comes from SizeofResource
// with the HRSRC.
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
BOOL WINAPI FreeResource(HGLOBAL data);
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);

// ---- Menus ---------------------------------------------------------------------------------------

typedef struct tagMENUITEMINFOA {
    // Must be set to sizeof(MENUITEMINFOA) before the call.
    UINT cbSize;
    // The MIIM flags here say which other fields count; a field filled in without its flag is
    // ignored.
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_DATA 0x00000020
#define MIIM_TYPE 0x00000010
#define MIIM_STRING 0x00000040
#define MIIM_FTYPE 0x00000100
#define MFT_STRING 0x00000000
#define MFT_SEPARATOR 0x00000800
#define MFS_ENABLED 0x00000000
// Equals MF_GRAYED | MF_DISABLED, 1 | 2, so compare the masked state with the full value when
// looking for this exact state.
#define MFS_GRAYED 0x00000003
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x00000008
#define MF_STRING 0x00000000
#define MF_SEPARATOR 0x00000800
#define MF_BYPOSITION 0x00000400
#define MF_ENABLED 0x00000000
#define MF_GRAYED 0x00000001
#define MF_DISABLED 0x00000002
#define MF_CHECKED 0x00000008
#define MF_POPUP 0x00000010

#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

HMENU WINAPI CreatePopupMenu(void);
// Destroys attached submenus as well, so they must not be destroyed again separately.
BOOL WINAPI DestroyMenu(HMENU menu);
BOOL WINAPI InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// The id is pointer-sized because with MF_POPUP it carries the submenu's handle.
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text);
int WINAPI GetMenuItemCount(HMENU menu);
// With TPM_RETURNCMD returns the chosen command id, or 0 when the menu was dismissed; without it
// posts WM_COMMAND to the owner and returns nonzero when an item was chosen.
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner,
                             LPTPMPARAMS params);

// ---- Message boxes -------------------------------------------------------------------------------

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
// The button sets are numbers in the low four bits, not flags that combine: 3 contains the
// MB_OKCANCEL bit. Compare type & 0xF. The icons work the same way in the next four bits, where
// 0x30 is 0x10 | 0x20.
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x00000000L
#define MB_TASKMODAL 0x00002000L

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- Kernel and C runtime ------------------------------------------------------------------------

void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetTickCount(void);
DWORD WINAPI GetCurrentThreadId(void);
// Starts `start(argument)` on a new thread; returns -1 on failure. The thread ends when `start`
// returns or calls _endthread.
uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument);
[[noreturn]] void _endthread(void);
// Starts `start(argument)` on a new thread and returns a handle to it, 0 on failure (`security`
// must be null; an `initFlag` other than 0, a suspended start, fails). The thread's id goes to
// `threadId` when it is not null. The thread ends when `start` returns or calls _endthreadex; the
// handle is signalled once it has ended, so that WaitForSingleObject on it returns only when none
// of the thread's own code runs any more. CloseHandle gives the handle back.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*),
                         void* argument, unsigned initFlag, unsigned* threadId);
[[noreturn]] void _endthreadex(unsigned exitCode);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
// Waits until the object (a thread handle from _beginthreadex) is signalled or the milliseconds
// have passed (INFINITE: no limit): WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle that
// is not open or a thread that waits for itself.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Gives an open handle back; a thread whose handle is closed before it ended runs on to its end.
// FALSE for a handle that is not open.
BOOL WINAPI CloseHandle(HANDLE object);

// ---- Wave-out ------------------------------------------------------------------------------------

typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    // Bytes for one sample across all channels, nChannels * wBitsPerSample / 8. For 16-bit stereo
    // that is 4, and at 44100 Hz nAvgBytesPerSec must then be 176400.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    // Counts extra format bytes following the structure, not the structure itself, so plain PCM
    // has 0. The fields add up to 18 bytes but sizeof is 20 because of tail padding, which matters
    // when copying from a file.
    WORD cbSize;
} WAVEFORMATEX, *LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

typedef struct wavehdr_tag {
    // The buffer and this header must both stay alive and in place until the device has finished
    // with them and the header is unprepared.
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;
    DWORD_PTR reserved;
} WAVEHDR, *LPWAVEHDR;

typedef struct mmtime_tag {
    // Works both ways: the caller asks for a unit and the device may answer in another, so check
    // it again before reading the union.
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
    } u;
} MMTIME, *LPMMTIME;

typedef void(CALLBACK* WAVEOUTPROC)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

#define WAVE_FORMAT_PCM 1
#define WAVE_MAPPER ((UINT)-1)

#define CALLBACK_NULL 0x00000000L
#define CALLBACK_WINDOW 0x00010000L
#define CALLBACK_THREAD 0x00020000L
// The callback kinds are not independent bits: this one equals CALLBACK_WINDOW | CALLBACK_THREAD,
// so compare the whole field instead of testing one bit.
#define CALLBACK_FUNCTION 0x00030000L
#define CALLBACK_EVENT 0x00050000L
// Only asks whether the format is supported; no device is opened and no handle results.
#define WAVE_FORMAT_QUERY 0x0001

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
// Returned when closing the device or unpreparing a header while buffers are still queued;
// waveOutReset gives them back first.
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format,
                            DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT WINAPI waveOutClose(HWAVEOUT device);
MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Queues the block and returns without waiting for playback. The header must have been prepared,
// and continuous sound needs the next block queued before this one ends.
MMRESULT WINAPI waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT WINAPI waveOutPause(HWAVEOUT device);
MMRESULT WINAPI waveOutRestart(HWAVEOUT device);
// Stops playback, marks queued buffers as done and sets the position to 0. For shutdown call this
// first, then unprepare the headers, then close.
MMRESULT WINAPI waveOutReset(HWAVEOUT device);
// Positions are 32-bit and wrap: a byte count at 176400 bytes per second does so after roughly 6
// hours 45 minutes, so take differences as DWORD.
MMRESULT WINAPI waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);

}  // extern "C"

#endif  // _WIN32

// Handles and pointers travel in these integers (window procedures and user data in window longs,
// pointers in message parameters, the wave-out callback and its instance data): each is exactly as
// wide as a pointer, on both targets.
static_assert(sizeof(LONG_PTR) == sizeof(void*) && sizeof(ULONG_PTR) == sizeof(void*) &&
              sizeof(UINT_PTR) == sizeof(void*) && sizeof(DWORD_PTR) == sizeof(void*) &&
              sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*) &&
              sizeof(LRESULT) == sizeof(void*));
static_assert(sizeof(POINT) == 8 && sizeof(RECT) == 16 && sizeof(COLORREF) == 4);
// The playback buffer header is 32 bytes where pointers are 32 bits wide.
static_assert(sizeof(void*) != 4 || sizeof(WAVEHDR) == 32);
