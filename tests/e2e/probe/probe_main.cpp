// A test helper that runs in the same Wine desktop as the program under test and reports what
// the desktop shows: windows, their controls, the notification area. Every answer is one JSON
// object per line on stdout, in UTF-8.

// windows.h first: the other platform headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// Builds one JSON object, member by member.
class Json {
 public:
  Json& Str(const char* key, const std::wstring& value) {
    Key(key);
    text_ += '"';
    for (const unsigned char c : Utf8(value)) {
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        text_ += escaped;
      } else {
        text_ += static_cast<char>(c);
      }
    }
    text_ += '"';
    return *this;
  }
  Json& Int(const char* key, long long value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
  }
  Json& Bool(const char* key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
  }
  Json& Rect(const char* key, const RECT& r) {
    Key(key);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    text_ += numbers;
    return *this;
  }
  void Print() {
    std::fputs((text_ + "}\n").c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  void Key(const char* key) {
    text_ += text_.size() > 1 ? ",\"" : "\"";
    text_ += key;
    text_ += "\":";
  }
  std::string text_ = "{";
};

long long Handle(HWND hwnd) { return static_cast<long long>(reinterpret_cast<INT_PTR>(hwnd)); }

HWND ParseHandle(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(text, nullptr, 0)));
}

// WM_GETTEXT rather than GetWindowText: for another process's window GetWindowText only reads
// the caption, never what an edit or a tooltip holds.
std::wstring WindowText(HWND hwnd) {
  wchar_t buffer[1024] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 2000, &copied)) {
    InternalGetWindowText(hwnd, buffer, 1024);
  }
  return buffer;
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buffer[256] = {};
  GetClassNameW(hwnd, buffer, 256);
  return buffer;
}

std::map<DWORD, std::wstring> ProcessNames() {
  std::map<DWORD, std::wstring> names;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return names;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    names[entry.th32ProcessID] = entry.szExeFile;
  }
  CloseHandle(snapshot);
  return names;
}

Json Describe(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  RECT client = {};
  GetClientRect(hwnd, &client);
  MapWindowPoints(hwnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  Json json;
  json.Int("hwnd", Handle(hwnd))
      .Str("class", ClassName(hwnd))
      .Str("text", WindowText(hwnd))
      .Bool("visible", IsWindowVisible(hwnd) != FALSE)
      .Bool("enabled", IsWindowEnabled(hwnd) != FALSE)
      .Rect("rect", rect)
      .Rect("client", client)
      .Int("style", static_cast<long long>(GetWindowLongW(hwnd, GWL_STYLE) & 0xFFFFFFFFLL))
      .Int("exstyle", static_cast<long long>(GetWindowLongW(hwnd, GWL_EXSTYLE) & 0xFFFFFFFFLL));
  return json;
}

BOOL CALLBACK PrintTopLevel(HWND hwnd, LPARAM names) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  const auto& known = *reinterpret_cast<const std::map<DWORD, std::wstring>*>(names);
  const auto name = known.find(pid);
  Describe(hwnd).Str("exe", name == known.end() ? L"" : name->second).Int("pid", pid).Print();
  return TRUE;
}

BOOL CALLBACK PrintChild(HWND hwnd, LPARAM) {
  Json json = Describe(hwnd);
  json.Int("id", GetDlgCtrlID(hwnd)).Int("parent", Handle(GetParent(hwnd)));
  if (ClassName(hwnd) == L"Button") {
    DWORD_PTR check = 0;
    SendMessageTimeoutW(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &check);
    json.Int("checked", static_cast<long long>(check));
  }
  json.Print();
  return TRUE;
}

// The text of a control of another process, asked of the control itself.
std::wstring ControlText(HWND hwnd) {
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(hwnd, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 2000, &copied);
  return text;
}

// For every static text, push button and edit of a dialog of another process: what its text
// needs in the dialogs' font, 8-point "MS Shell Dlg" as the program's templates name it, and the
// room the control gives it. Another process's font cannot be selected here, so the font is made
// anew. An edit's room is its client width less its margins, a push button's its client width,
// and a static text, which wraps, is measured by the height DrawText gives it.
int PrintTextFit(HWND dialog) {
  const HDC dc = GetDC(nullptr);
  LOGFONTW face = {};
  face.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  face.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(face.lfFaceName, L"MS Shell Dlg");
  const HFONT font = CreateFontIndirectW(&face);
  const HGDIOBJ old = SelectObject(dc, font);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring kind = ClassName(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const std::wstring text = ControlText(child);
    RECT client = {};
    GetClientRect(child, &client);
    Json json;
    json.Int("id", GetDlgCtrlID(child)).Str("class", kind).Str("text", text);
    if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
      DWORD_PTR margins = 0;
      SendMessageTimeoutW(child, EM_GETMARGINS, 0, 0, SMTO_ABORTIFHUNG, 2000, &margins);
      SIZE extent = {};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      json.Int("need", extent.cx).Int("room", client.right - LOWORD(margins) - HIWORD(margins));
    } else if (_wcsicmp(kind.c_str(), L"Button") == 0 &&
               ((style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
      RECT need = {};
      DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
      json.Int("need", need.right).Int("room", client.right);
    } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && !text.empty() &&
               (style & SS_TYPEMASK) <= SS_RIGHT) {
      RECT need = {0, 0, client.right, 0};
      const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
      DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | prefix);
      // The widest line unwrapped, to tell how much wider a box would have to be.
      RECT line = {};
      DrawTextW(dc, text.c_str(), -1, &line, DT_CALCRECT | DT_EXPANDTABS | prefix);
      json.Int("need", need.bottom).Int("room", client.bottom).Bool("height", true)
          .Int("width", line.right).Int("boxWidth", client.right);
    } else {
      continue;
    }
    json.Print();
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return 0;
}

// TTTOOLINFOW as a shell of the given pointer size lays it out: Wine passes the record of a
// TTM_ENUMTOOLS between processes untranslated, so a 32-bit probe must use the 64-bit shell's
// layout.
template <typename Pointer>
struct ToolRecord {
  UINT cbSize;
  UINT uFlags;
  Pointer hwnd;
  Pointer uId;
  RECT rect;
  Pointer hinst;
  Pointer lpszText;
  Pointer lParam;
  Pointer lpReserved;
};

// Prints every tool of the shell's tooltip control `tip`: the shell registers one for each tray
// icon, with the icon's rectangle and tip. The record and its text live in the shell's process,
// in `remote`.
template <typename Pointer>
void PrintTools(HANDLE shell, HWND tip, unsigned char* remote) {
  constexpr size_t kTextChars = 256;
  DWORD_PTR count = 0;
  SendMessageTimeoutW(tip, TTM_GETTOOLCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
  for (DWORD_PTR index = 0; index < count; ++index) {
    ToolRecord<Pointer> record = {};
    record.cbSize = sizeof record;
    record.lpszText = static_cast<Pointer>(reinterpret_cast<UINT_PTR>(remote + sizeof record));
    wchar_t text[kTextChars] = {};
    SIZE_T moved = 0;
    WriteProcessMemory(shell, remote, &record, sizeof record, &moved);
    WriteProcessMemory(shell, remote + sizeof record, text, sizeof text, &moved);
    DWORD_PTR found = 0;
    SendMessageTimeoutW(tip, TTM_ENUMTOOLSW, index, reinterpret_cast<LPARAM>(remote),
                        SMTO_ABORTIFHUNG, 2000, &found);
    if (!found) continue;
    ReadProcessMemory(shell, remote, &record, sizeof record, &moved);
    ReadProcessMemory(shell, remote + sizeof record, text, sizeof text - sizeof(wchar_t), &moved);
    // The rectangle is in the client coordinates of the tool's window.
    const HWND owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(record.hwnd));
    RECT rect = record.rect;
    MapWindowPoints(owner, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    Json().Str("tool", text).Rect("rect", rect).Int("window", Handle(owner)).Print();
  }
}

// The taskbar window, then one line per tool of the shell's tooltip controls. A tool whose
// rectangle is empty belongs to an icon the shell no longer shows.
int PrintTray() {
  const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!tray) {
    Json().Bool("tray", false).Print();
    return 0;
  }
  RECT trayRect = {};
  GetWindowRect(tray, &trayRect);
  Json()
      .Bool("tray", true)
      .Int("hwnd", Handle(tray))
      .Bool("visible", IsWindowVisible(tray) != FALSE)
      .Rect("rect", trayRect)
      .Print();
  DWORD shellPid = 0;
  GetWindowThreadProcessId(tray, &shellPid);
  const HANDLE shell = OpenProcess(
      PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
      shellPid);
  if (!shell) {
    std::fputs("cannot open the shell's process\n", stderr);
    return 1;
  }
  BOOL probeEmulated = FALSE;
  BOOL shellEmulated = FALSE;
  IsWow64Process(GetCurrentProcess(), &probeEmulated);
  IsWow64Process(shell, &shellEmulated);
  const bool shellIs64 = (sizeof(void*) == 8 || probeEmulated) && !shellEmulated;
  constexpr SIZE_T kRemoteBytes = 4096;
  auto* remote = static_cast<unsigned char*>(
      VirtualAllocEx(shell, nullptr, kRemoteBytes, MEM_COMMIT, PAGE_READWRITE));
  for (HWND tip = nullptr; (tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr));) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tip, &pid);
    if (pid != shellPid) continue;
    if (shellIs64) {
      PrintTools<UINT64>(shell, tip, remote);
    } else {
      PrintTools<UINT32>(shell, tip, remote);
    }
  }
  VirtualFreeEx(shell, remote, 0, MEM_RELEASE);
  CloseHandle(shell);
  return 0;
}

// Ink of a text drawn in the menu font, normal and bold: the left and right ends of the columns
// where a glyph covers more than half of a pixel, black on white.
int InkWidth(const std::wstring& text, bool bold) {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW font = metrics.lfMenuFont;
  if (bold) font.lfWeight = font.lfWeight + 300 > 1000 ? 1000 : font.lfWeight + 300;
  constexpr int kWidth = 600;
  constexpr int kHeight = 80;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HDC dc = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HFONT handle = CreateFontIndirectW(&font);
  const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  const HGDIOBJ oldFont = SelectObject(dc, handle);
  RECT all = {0, 0, kWidth, kHeight};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 10, 10, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  const auto* pixels = static_cast<const unsigned char*>(bits);
  int left = kWidth;
  int right = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const unsigned char* p = pixels + (y * kWidth + x) * 4;
      if ((p[0] + p[1] + p[2]) / 3 < 128) {
        if (x < left) left = x;
        if (x > right) right = x;
      }
    }
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(handle);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return right < left ? 0 : right - left + 1;
}

// Where a window's minimise and close buttons are, as the window itself answers WM_NCHITTEST:
// along the middle of the caption, each button's run of points, then its extent downwards.
int PrintCaptionButtons(HWND hwnd) {
  RECT rect = {};
  if (!GetWindowRect(hwnd, &rect)) return 1;
  auto hit = [hwnd](int x, int y) {
    DWORD_PTR result = HTNOWHERE;
    SendMessageTimeoutW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &result);
    return static_cast<int>(result);
  };
  const int middle = (rect.left + rect.right) / 2;
  int top = rect.top;
  while (top < rect.bottom && hit(middle, top) != HTCAPTION) ++top;
  int bottom = top;
  while (bottom < rect.bottom && hit(middle, bottom) == HTCAPTION) ++bottom;
  const int row = (top + bottom) / 2;
  const std::pair<int, const wchar_t*> kinds[] = {{HTMINBUTTON, L"minimize"}, {HTCLOSE, L"close"}};
  std::map<int, RECT> found;
  for (int x = rect.left; x < rect.right; ++x) {
    const int kind = hit(x, row);
    auto [entry, added] = found.try_emplace(kind, RECT{x, row, x + 1, row + 1});
    if (!added) entry->second.right = x + 1;
  }
  for (const auto& [kind, name] : kinds) {
    const auto entry = found.find(kind);
    if (entry == found.end()) continue;
    RECT button = entry->second;
    const int x = (button.left + button.right) / 2;
    while (button.top > rect.top && hit(x, button.top - 1) == kind) --button.top;
    while (button.bottom < rect.bottom && hit(x, button.bottom) == kind) ++button.bottom;
    Json().Str("button", name).Rect("rect", button).Print();
  }
  return 0;
}

// The probe's windows are painted with a pattern in which no pixel has the spark colour and in
// which every pixel changes from one phase to the next, so that a pixel written back from an older
// picture shows. Phase 0 is the background of the trail tests.
DWORD PatternPixel(int x, int y, int phase) {
  // Blue is always a multiple of 16, so never 99, the spark colour's blue.
  const DWORD red = static_cast<DWORD>(x * 3 + y + phase * 7) & 0xFF;
  const DWORD green = static_cast<DWORD>((x ^ y) * 5 + phase * 11) & 0xFF;
  const DWORD blue = (static_cast<DWORD>(x / 8 + y / 8 + phase) & 0x0F) << 4;
  return (red << 16) | (green << 8) | blue;
}

// Where a pattern window lies among the others.
enum class Layer { kTopmost, kNormal, kBottom };

struct PatternWindow {
  RECT rect;
  Layer layer;
  // Whether the window takes the foreground when it shows or is clicked. The background must
  // not: a foreground window of another process that covers the screen is a fullscreen program.
  bool activates;
  bool startsHidden;
  int phase;
  int paints = 0;
};

// Lines on standard input: "show" shows the window and brings it to the foreground, "paint"
// repaints it with the next phase, "repaint" with the same one. The end of input closes it.
constexpr UINT kShowCommand = WM_APP;
constexpr UINT kPaintCommand = WM_APP + 1;  // wParam: how far the phase moves

void PaintPattern(HWND hwnd, const PatternWindow& window) {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(client.right) * client.bottom);
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      pixels[static_cast<size_t>(y) * client.right + x] = PatternPixel(x, y, window.phase);
    }
  }
  SetDIBitsToDevice(dc, 0, 0, client.right, client.bottom, 0, 0, 0, client.bottom, pixels.data(),
                    &info, DIB_RGB_COLORS);
  EndPaint(hwnd, &paint);
}

// What a window of the probe's was made for, kept in its user data from WM_NCCREATE on.
template <typename T>
T* WindowObject(HWND hwnd, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    return window;
  }
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// Reports every WM_PAINT, so that a test can tell whether something repainted the window and
// which picture it shows.
LRESULT CALLBACK PatternProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = WindowObject<PatternWindow>(hwnd, message, lParam);
  if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      PaintPattern(hwnd, *window);
      Json()
          .Int("painted", ++window->paints)
          .Int("phase", window->phase)
          .Bool("foreground", GetForegroundWindow() == hwnd)
          .Print();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return window->activates ? MA_ACTIVATE : MA_NOACTIVATE;
    case kShowCommand:
      ShowWindow(hwnd, window->activates ? SW_SHOW : SW_SHOWNOACTIVATE);
      // Under the taskbar and every window the program shows, whenever they show.
      if (window->layer == Layer::kBottom) {
        SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      if (window->activates) SetForegroundWindow(hwnd);
      UpdateWindow(hwnd);
      return 0;
    case kPaintCommand:
      window->phase += static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

DWORD WINAPI ReadCommands(void* window) {
  const HWND hwnd = static_cast<HWND>(window);
  std::string line;
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
    for (DWORD i = 0; i < read; ++i) {
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line == "show") PostMessageW(hwnd, kShowCommand, 0, 0);
      if (line == "paint") PostMessageW(hwnd, kPaintCommand, 1, 0);
      if (line == "repaint") PostMessageW(hwnd, kPaintCommand, 0, 0);
      line.clear();
    }
  }
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return 0;
}

int RunPattern(PatternWindow window) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PatternProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"EmberwispProbePattern";
  RegisterClassW(&windowClass);
  const DWORD style = WS_EX_TOOLWINDOW | (window.layer == Layer::kTopmost ? WS_EX_TOPMOST : 0) |
                      (window.activates ? 0 : WS_EX_NOACTIVATE);
  const RECT& r = window.rect;
  const HWND hwnd = CreateWindowExW(style, windowClass.lpszClassName, L"pattern", WS_POPUP, r.left,
                                    r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                    windowClass.hInstance, &window);
  if (!hwnd) return 1;
  if (window.startsHidden) {
    Json().Bool("ready", true).Print();
  } else {
    SendMessageW(hwnd, kShowCommand, 0, 0);
  }
  CloseHandle(CreateThread(nullptr, 0, ReadCommands, hwnd, 0, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// A window that shows a picture of its own making and changes it every 16 ms when it animates,
// like a video or a clock: it draws straight onto its own DC and never asks itself to paint. So
// every paint, erase or frame request it gets comes from elsewhere; each one is reported, after a
// first {"ready":true} once the window has shown and painted.
struct Animator {
  bool animates;
  int frame = 0;
  bool ready = false;
};

void DrawAnimator(HWND hwnd, HDC dc, int frame) {
  RECT client;
  GetClientRect(hwnd, &client);
  for (int band = 0; band < client.bottom; band += 8) {
    const HBRUSH brush = CreateSolidBrush(RGB((band * 3 + frame * 7) & 0xFE, (band + frame * 3) & 0xFE,
                                              (200 - band + frame) & 0xFE));
    const RECT r = {0, band, client.right, band + 8};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
}

LRESULT CALLBACK AnimatorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = WindowObject<Animator>(hwnd, message, lParam);
  if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);
  const auto report = [window](const wchar_t* what) {
    if (window->ready) Json().Str("asked", what).Print();
  };
  switch (message) {
    case WM_NCPAINT:
      report(L"frame");
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
      report(L"erase");
      return 1;
    case WM_PAINT: {
      report(L"paint");
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      DrawAnimator(hwnd, dc, window->frame);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_TIMER: {
      ++window->frame;
      const HDC dc = GetDC(hwnd);
      DrawAnimator(hwnd, dc, window->frame);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

int RunAnimator(const RECT& r, bool animates) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = AnimatorProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The class brush a repaint request would wipe the window to.
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"EmberwispProbeAnimator";
  RegisterClassW(&windowClass);
  Animator window{animates};
  const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, windowClass.lpszClassName,
                                    animates ? L"animated" : L"still", WS_POPUP, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                    windowClass.hInstance, &window);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  window.ready = true;
  Json().Bool("ready", true).Print();
  if (animates) SetTimer(hwnd, 1, 16, nullptr);
  CloseHandle(CreateThread(nullptr, 0, ReadCommands, hwnd, 0, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// A window of one colour that, after each click on it, waits 80 to 300 ms and then fills itself
// once with the next colour, straight onto its own DC, and reports {"flashed": n, "rgb": [...]}.
// It never asks itself to paint; a paint request from elsewhere fills it with its colour again.
struct Flasher {
  int flashes = 0;
  int paints = 0;
};

COLORREF FlasherColour(int flashes) {
  return flashes % 2 == 0 ? RGB(40, 120, 200) : RGB(200, 64, 40);
}

void FillFlasher(HWND hwnd, HDC dc, int flashes) {
  RECT client;
  GetClientRect(hwnd, &client);
  const HBRUSH brush = CreateSolidBrush(FlasherColour(flashes));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

LRESULT CALLBACK FlasherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* window = WindowObject<Flasher>(hwnd, message, lParam);
  if (!window) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(hwnd, &paint);
      FillFlasher(hwnd, dc, window->flashes);
      EndPaint(hwnd, &paint);
      Json().Int("painted", ++window->paints).Print();
      return 0;
    }
    case kPaintCommand:
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      // Spread over the burst's life, the same from run to run.
      SetTimer(hwnd, 1, 80 + static_cast<UINT>(window->flashes * 53 % 221), nullptr);
      return 0;
    case WM_TIMER: {
      KillTimer(hwnd, 1);
      ++window->flashes;
      const HDC dc = GetDC(hwnd);
      FillFlasher(hwnd, dc, window->flashes);
      ReleaseDC(hwnd, dc);
      GdiFlush();
      const COLORREF c = FlasherColour(window->flashes);
      Json()
          .Int("flashed", window->flashes)
          .Int("r", GetRValue(c))
          .Int("g", GetGValue(c))
          .Int("b", GetBValue(c))
          .Print();
      return 0;
    }
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

int RunFlasher(const RECT& r) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = FlasherProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"EmberwispProbeFlasher";
  RegisterClassW(&windowClass);
  Flasher window;
  const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, windowClass.lpszClassName,
                                    L"flasher", WS_POPUP, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, nullptr, nullptr, windowClass.hInstance,
                                    &window);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  Json().Bool("ready", true).Print();
  CloseHandle(CreateThread(nullptr, 0, ReadCommands, hwnd, 0, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

// Sets the display mode of the primary display, as a game or the display settings do; inside
// a Wine virtual desktop that resizes the desktop.
int SetDisplayMode(int width, int height) {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
  Json()
      .Int("changed", result)
      .Int("width", GetSystemMetrics(SM_CXSCREEN))
      .Int("height", GetSystemMetrics(SM_CYSCREEN))
      .Print();
  return result == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

RECT WholeScreen() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

int PrintForeground() {
  const HWND hwnd = GetForegroundWindow();
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  const auto names = ProcessNames();
  const auto name = names.find(pid);
  Describe(hwnd).Str("exe", name == names.end() ? L"" : name->second).Print();
  return 0;
}

// The primary display's work area, where dialogs are placed.
int PrintWorkArea() {
  RECT area = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  Json().Rect("rect", area).Print();
  return 0;
}

// An evening landscape as the desktop's wallpaper, drawn with plain GDI: a sky in bands from
// night blue to a warm horizon and two ranges of hills. Its blues are all even, so no pixel has
// the spark colour; nothing in it is as small as a spark.
void PaintLandscape(HDC dc, const RECT& area) {
  const int width = area.right;
  const int height = area.bottom;
  constexpr int kBand = 4;
  for (int y = 0; y < height; y += kBand) {
    const int t = y * 256 / height;
    const COLORREF sky = RGB(16 + t * 200 / 256, 22 + t * 90 / 256, (70 + t * 40 / 256) & ~1);
    const HBRUSH brush = CreateSolidBrush(sky);
    const RECT band = {0, y, width, y + kBand};
    FillRect(dc, &band, brush);
    DeleteObject(brush);
  }
  const struct {
    int base, swell;
    double phase;
    COLORREF color;
  } ranges[] = {{height * 68 / 100, height / 10, 0.0, RGB(44, 38, 62)},
                {height * 82 / 100, height / 14, 2.0, RGB(22, 24, 36)}};
  for (const auto& range : ranges) {
    std::vector<POINT> outline;
    for (int x = 0; x <= width; x += 4) {
      const double wave = 0.6 * std::sin(x * 0.009 + range.phase) +
                          0.4 * std::sin(x * 0.023 + 3 * range.phase);
      outline.push_back({x, range.base - static_cast<int>(wave * range.swell)});
    }
    outline.push_back({width, height});
    outline.push_back({0, height});
    const HBRUSH brush = CreateSolidBrush(range.color);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, outline.data(), static_cast<int>(outline.size()));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
}

LRESULT CALLBACK LandscapeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    PaintLandscape(dc, client);
    EndPaint(hwnd, &paint);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  // Clicks on the wallpaper leave it at the bottom, as the desktop's own would be.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (message == WM_WINDOWPOSCHANGING) {
    reinterpret_cast<WINDOWPOS*>(lParam)->hwndInsertAfter = HWND_BOTTOM;
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A captioned window of the kind any program shows, filled with one control.
HWND OrdinaryWindow(const wchar_t* title, const RECT& place, const wchar_t* controlClass,
                    DWORD controlStyle, HFONT font) {
  const HWND window =
      CreateWindowExW(0, L"EmberwispProbeWindow", title, WS_OVERLAPPEDWINDOW, place.left,
                      place.top, place.right - place.left, place.bottom - place.top, nullptr,
                      nullptr, GetModuleHandleW(nullptr), nullptr);
  RECT client = {};
  GetClientRect(window, &client);
  const HWND control = CreateWindowExW(WS_EX_CLIENTEDGE, controlClass, L"",
                                       WS_CHILD | WS_VISIBLE | controlStyle, 0, 0, client.right,
                                       client.bottom, window, nullptr, nullptr, nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  return control;
}

// The desktop of a recording: the landscape under everything, a text editor and a file list
// over it. Prints {"scene":true} once all are shown and ends when its standard input closes.
int RunScene() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW landscape = {};
  landscape.lpfnWndProc = LandscapeProc;
  landscape.hInstance = instance;
  landscape.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  landscape.lpszClassName = L"EmberwispProbeLandscape";
  RegisterClassW(&landscape);
  WNDCLASSW ordinary = {};
  ordinary.lpfnWndProc = DefWindowProcW;
  ordinary.hInstance = instance;
  ordinary.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  ordinary.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ordinary.lpszClassName = L"EmberwispProbeWindow";
  RegisterClassW(&ordinary);

  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // The wallpaper ends where the taskbar begins: under Wine the taskbar, shown later for the
  // windows' buttons, can stay below a window that covers it.
  int wallpaperHeight = height;
  RECT taskbarRect = {};
  if (const HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
      taskbar && GetWindowRect(taskbar, &taskbarRect) && taskbarRect.top > 0) {
    wallpaperHeight = taskbarRect.top;
  }
  // Owned by a hidden window, so that the taskbar shows no button for it.
  const HWND owner = CreateWindowExW(0, ordinary.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0,
                                     nullptr, nullptr, instance, nullptr);
  const HWND wallpaper =
      CreateWindowExW(WS_EX_TOOLWINDOW, landscape.lpszClassName, L"landscape", WS_POPUP, 0, 0,
                      width, wallpaperHeight, owner, nullptr, instance, nullptr);
  if (!wallpaper) return 1;
  // Below every window, also the taskbar, which is still hidden while no program has a button.
  SetWindowPos(wallpaper, HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);

  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  const int x = width / 2;
  const int y = height / 2;
  const HWND notes = OrdinaryWindow(L"Заметки.txt - Блокнот", {x - 270, y - 190, x + 40, y + 20},
                                    L"EDIT", ES_MULTILINE | WS_VSCROLL, font);
  SetWindowTextW(notes,
                 L"Список дел на неделю\r\n\r\n- купить хлеб и молоко\r\n- позвонить маме\r\n"
                 L"- отправить отчёт до пятницы\r\n- записаться к зубному\r\n"
                 L"- вернуть книгу в библиотеку\r\n\r\nВстреча в четверг в 15:00.");
  const HWND files = OrdinaryWindow(L"Документы", {x + 10, y - 80, x + 270, y + 150}, L"LISTBOX",
                                    LBS_NOINTEGRALHEIGHT | WS_VSCROLL, font);
  for (const wchar_t* name : {L"Отчёт за март.docx", L"Фото с дачи", L"Бюджет 2026.xlsx",
                              L"Рецепты.txt", L"Билеты.pdf", L"Музыка", L"Резюме.doc"}) {
    SendMessageW(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  // The editor in front and active from the start, as the recording's click on it leaves it:
  // the last frame of the recording then shows the windows as its first does.
  SetForegroundWindow(GetParent(notes));
  UpdateWindow(wallpaper);
  Json().Bool("scene", true).Print();
  CloseHandle(CreateThread(nullptr, 0, ReadCommands, wallpaper, 0, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}


// Posts WM_QUIT with the given code to the thread that owns a window, as a tool that ends a
// program from outside does: the window itself gets no message.
int PostQuitToOwner(HWND hwnd, const wchar_t* code) {
  const DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
  const bool posted = thread != 0 && PostThreadMessageW(thread, WM_QUIT,
                                                        std::wcstoul(code, nullptr, 0), 0);
  Json().Bool("posted", posted).Print();
  return posted ? 0 : 1;
}

// What Windows sends a top-level window when the user logs off: WM_QUERYENDSESSION, then
// WM_ENDSESSION with whether the session ends. Prints the window's answer to the question.
int EndSession(HWND hwnd) {
  DWORD_PTR agreed = 0;
  const bool asked = SendMessageTimeoutW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                         SMTO_ABORTIFHUNG, 5000, &agreed) != 0;
  DWORD_PTR ignored = 0;
  const bool told = asked && agreed &&
                    SendMessageTimeoutW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF,
                                        SMTO_ABORTIFHUNG, 5000, &ignored) != 0;
  Json().Bool("asked", asked).Bool("agreed", agreed != 0).Bool("told", told).Print();
  return told ? 0 : 1;
}

// Stands in for a shell that is not ready for icons yet, as at log-on: a window of the tray's
// class above the real one, so that the shell's icon calls find it first, that refuses every
// icon for the given number of seconds and then goes. Prints {"first": whether the icon calls
// find it} once it is in place and {"refused": how many adds it refused} at its end.
LRESULT CALLBACK BusyTrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static int refused = 0;
  if (message == WM_COPYDATA) {
    ++refused;
    return FALSE;
  }
  if (message == WM_TIMER) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (message == WM_DESTROY) {
    Json().Int("refused", refused).Print();
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

int RunBusyTray(const wchar_t* seconds) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = BusyTrayProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Shell_TrayWnd";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName,
                                      L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      windowClass.hInstance, nullptr);
  if (!window) return 1;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Json()
      .Bool("first", FindWindowExW(nullptr, nullptr, windowClass.lpszClassName, nullptr) == window)
      .Print();
  SetTimer(window, 1, static_cast<UINT>(std::wcstoul(seconds, nullptr, 0) * 1000), nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"windows" && argc == 2) {
    auto names = ProcessNames();
    EnumWindows(PrintTopLevel, reinterpret_cast<LPARAM>(&names));
    return 0;
  }
  if (command == L"children" && argc == 3) {
    EnumChildWindows(ParseHandle(argv[2]), PrintChild, 0);
    return 0;
  }
  if (command == L"tray" && argc == 2) return PrintTray();
  if (command == L"text-fit" && argc == 3) return PrintTextFit(ParseHandle(argv[2]));
  if (command == L"caption-buttons" && argc == 3) return PrintCaptionButtons(ParseHandle(argv[2]));
  if (command == L"menu-text-width" && argc >= 3) {
    for (int i = 2; i < argc; ++i) {
      Json()
          .Str("text", argv[i])
          .Int("normal", InkWidth(argv[i], false))
          .Int("bold", InkWidth(argv[i], true))
          .Print();
    }
    return 0;
  }
  // The background of the trail tests, above every other window; "below", under every other.
  if (command == L"pattern" && (argc == 2 || (argc == 3 && std::wstring(argv[2]) == L"below"))) {
    return RunPattern({WholeScreen(), argc == 2 ? Layer::kTopmost : Layer::kBottom, false, false, 0});
  }
  // A window that repaints itself with a new picture on each "paint", above the background.
  if (command == L"painter" && argc == 6) {
    const RECT rect = {std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10),
                       std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10)};
    return RunPattern({rect, Layer::kNormal, false, false, 1});
  }
  // A window that draws itself every 16 ms ("animated") or once ("still") and reports every
  // paint, erase and frame request it gets.
  if (command == L"animator" && argc == 7) {
    const RECT rect = {std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10),
                       std::wcstol(argv[5], nullptr, 10), std::wcstol(argv[6], nullptr, 10)};
    return RunAnimator(rect, std::wstring(argv[2]) == L"animated");
  }
  // A fullscreen program: over the whole screen and every window, in the foreground from "show".
  if (command == L"fullscreen" && argc == 2) {
    return RunPattern({WholeScreen(), Layer::kTopmost, true, true, 50});
  }
  if (command == L"flasher" && argc == 6) {
    const RECT rect = {std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10),
                       std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10)};
    return RunFlasher(rect);
  }
  if (command == L"display" && argc == 4) {
    return SetDisplayMode(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10));
  }
  if (command == L"foreground" && argc == 2) return PrintForeground();
  if (command == L"work-area" && argc == 2) return PrintWorkArea();
  if (command == L"scene" && argc == 2) return RunScene();
  if (command == L"post-quit" && argc == 4) return PostQuitToOwner(ParseHandle(argv[2]), argv[3]);
  if (command == L"end-session" && argc == 3) return EndSession(ParseHandle(argv[2]));
  if (command == L"busy-tray" && argc == 3) return RunBusyTray(argv[2]);
  std::fputs(
      "usage: emberwisp_probe windows | children HWND | text-fit HWND | tray | caption-buttons HWND\n"
      "       | menu-text-width TEXT... | pattern [below] | painter L T R B\n"
      "       | animator animated|still L T R B | flasher L T R B | display WIDTH HEIGHT | fullscreen\n"
      "       | foreground | work-area | scene | post-quit HWND CODE | end-session HWND | busy-tray SECONDS\n",
      stderr);
  return 2;
}
