// A test helper that runs in the same Wine desktop as the program under test and reports what
// the desktop shows: windows, their controls, the notification area. Every answer is one JSON
// object per line on stdout, in UTF-8.

// windows.h first: the other platform headers build on it.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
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
      .Int("style", static_cast<long long>(GetWindowLongW(hwnd, GWL_STYLE) & 0xFFFFFFFFLL));
  return json;
}

BOOL CALLBACK PrintTopLevel(HWND hwnd, LPARAM names) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  const auto& known = *reinterpret_cast<const std::map<DWORD, std::wstring>*>(names);
  const auto name = known.find(pid);
  Describe(hwnd).Str("exe", name == known.end() ? L"" : name->second).Print();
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

// A window over the whole screen, above every other, painted with a fixed pattern in which no
// pixel has the spark colour. It reports every WM_PAINT, so that a test can tell that nothing
// repainted it, and ends when its standard input closes.
LRESULT CALLBACK PatternProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static int paints = 0;
  if (message == WM_PAINT) {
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
        // Blue is always a multiple of 16, so never 99, the spark colour's blue.
        const DWORD red = static_cast<DWORD>(x * 3 + y) & 0xFF;
        const DWORD green = static_cast<DWORD>((x ^ y) * 5) & 0xFF;
        const DWORD blue = (static_cast<DWORD>(x / 8 + y / 8) & 0x0F) << 4;
        pixels[static_cast<size_t>(y) * client.right + x] = (red << 16) | (green << 8) | blue;
      }
    }
    SetDIBitsToDevice(dc, 0, 0, client.right, client.bottom, 0, 0, 0, client.bottom, pixels.data(),
                      &info, DIB_RGB_COLORS);
    EndPaint(hwnd, &paint);
    Json().Int("painted", ++paints).Print();
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

DWORD WINAPI CloseOnEndOfInput(void* window) {
  char buffer[256];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read) {
  }
  PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

int RunPattern() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PatternProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"EmberwispProbePattern";
  RegisterClassW(&windowClass);
  const HWND window =
      CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"pattern",
                      WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                      nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  CloseHandle(CreateThread(nullptr, 0, CloseOnEndOfInput, window, 0, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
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
  if (command == L"pattern" && argc == 2) return RunPattern();
  if (command == L"post-quit" && argc == 4) return PostQuitToOwner(ParseHandle(argv[2]), argv[3]);
  if (command == L"end-session" && argc == 3) return EndSession(ParseHandle(argv[2]));
  if (command == L"busy-tray" && argc == 3) return RunBusyTray(argv[2]);
  std::fputs(
      "usage: emberwisp_probe windows | children HWND | tray | caption-buttons HWND\n"
      "       | menu-text-width TEXT... | pattern | post-quit HWND CODE | end-session HWND\n"
      "       | busy-tray SECONDS\n",
      stderr);
  return 2;
}
