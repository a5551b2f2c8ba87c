#include "settings_dlg.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <type_traits>

#include "about_dlg.h"
#include "color_dialog.h"
#include "resource.h"
#include "tray_icon.h"
#include "version.h"
#include "workers.h"

COLORREF g_swatchColor = 0;

namespace {

// Sent by the shell when the taskbar is created again, after the shell restarted.
const UINT g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

// Retries of a tray icon that could not be added at start: every second for a minute.
constexpr UINT_PTR kTrayRetryTimer = 1;
constexpr UINT kTrayRetryInterval = 1000;
constexpr int kTrayRetries = 60;

// Long enough for both workers to finish a tick and notice the stop.
constexpr std::chrono::milliseconds kWorkerStopTimeout{500};

// The integer settings after gravity, in the record's order, with the edit showing each.
struct IntegerField {
    int controlId;
    std::int32_t SparkSettings::*member;
};

constexpr IntegerField kIntegerFields[] = {
    {IDC_CURSOR_SENSITIVITY, &SparkSettings::cursorSensitivity},
    {IDC_CLICK_COUNT, &SparkSettings::clickCount},
    {IDC_MOVE_COUNT, &SparkSettings::moveCount},
    {IDC_CLICK_LIGHT_MIN, &SparkSettings::clickLightMin},
    {IDC_CLICK_LIGHT_MAX, &SparkSettings::clickLightMax},
    {IDC_CLICK_FADE_MIN, &SparkSettings::clickFadeMin},
    {IDC_CLICK_FADE_MAX, &SparkSettings::clickFadeMax},
    {IDC_MOVE_LIGHT_MIN, &SparkSettings::moveLightMin},
    {IDC_MOVE_LIGHT_MAX, &SparkSettings::moveLightMax},
    {IDC_MOVE_FADE_MIN, &SparkSettings::moveFadeMin},
    {IDC_MOVE_FADE_MAX, &SparkSettings::moveFadeMax},
    {IDC_CLICK_SPEED_MIN, &SparkSettings::clickSpeedMin},
    {IDC_CLICK_SPEED_MAX, &SparkSettings::clickSpeedMax},
    {IDC_CLICK_ANGLE_MIN, &SparkSettings::clickAngleMin},
    {IDC_CLICK_ANGLE_MAX, &SparkSettings::clickAngleMax},
    {IDC_MOVE_SPEED_MIN, &SparkSettings::moveSpeedMin},
    {IDC_MOVE_SPEED_MAX, &SparkSettings::moveSpeedMax},
    {IDC_MOVE_ANGLE_MIN, &SparkSettings::moveAngleMin},
    {IDC_MOVE_ANGLE_MAX, &SparkSettings::moveAngleMax},
    {IDC_BRIGHTNESS_MIN, &SparkSettings::brightnessMin},
    {IDC_BRIGHTNESS_MAX, &SparkSettings::brightnessMax},
    {IDC_RADIUS_MIN, &SparkSettings::radiusMin},
    {IDC_RADIUS_MAX, &SparkSettings::radiusMax},
};

// As a standard stream writes it in the classic locale: integers plain ("-70"), a double as
// printf's %g at precision 6 ("0.5", "1", "1e-07"). to_chars gives exactly that text without
// pulling the stream and locale machinery into the program.
template <typename Number>
void SetNumberText(HWND dialog, int controlId, Number value)
{
    char digits[32];
    std::to_chars_result written{};
    if constexpr (std::is_floating_point_v<Number>) {
        written = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::general, 6);
    } else {
        written = std::to_chars(std::begin(digits), std::end(digits), value);
    }
    const std::wstring text(digits, written.ptr);
    SetDlgItemTextW(dialog, controlId, text.c_str());
}

// The control's text for atoi and atof. They read ASCII only: any other character becomes '?',
// which ends a number there.
std::string NumberText(HWND dialog, int controlId)
{
    const HWND control = GetDlgItem(dialog, controlId);
    std::wstring wide(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    const int length = GetWindowTextW(control, wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length));
    std::string text;
    for (const wchar_t c : wide) {
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

void SetCheck(HWND dialog, int controlId, bool checked)
{
    SendDlgItemMessageW(dialog, controlId, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

} // namespace

CSettingsDlg::CSettingsDlg(CWnd* parent)
    : CDialog(IDD_SETTINGS, parent), m_hIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_SETTINGS))),
      m_swatchBrush(CreateSolidBrush(g_swatchColor))
{
}

CSettingsDlg::~CSettingsDlg()
{
    if (m_hWnd) {
        DestroyWindow();
    }
}

const MessageMap& CSettingsDlg::Messages() const { return ClassMessages(); }

const MessageMap& CSettingsDlg::ClassMessages()
{
    // Searched before the dialog's own table: Apply and Cancel replace its OK and Cancel, so
    // neither ends the dialog.
    static constexpr MessageEntry entries[] = {
        on::SysCommand<&CSettingsDlg::OnSysCommand>(),
        on::Notice<&CSettingsDlg::OnClose>(WM_CLOSE),
        on::Notice<&CSettingsDlg::OnPaint>(WM_PAINT),
        on::QueryDragIcon<&CSettingsDlg::OnQueryDragIcon>(),
        on::Message<&CSettingsDlg::OnTrayNotify>(WM_TRAYNOTIFY),
        on::RegisteredMessage<&CSettingsDlg::OnTaskbarCreated>(g_taskbarCreated),
        on::Message<&CSettingsDlg::OnDisplayChange>(WM_DISPLAYCHANGE),
        on::Timer<&CSettingsDlg::OnTimer>(),
        on::EndSession<&CSettingsDlg::OnEndSession>(),
        on::Command<&CSettingsDlg::OnTrayAbout>(IDM_TRAY_ABOUT),
        on::Command<&CSettingsDlg::OnTraySettings>(IDM_TRAY_SETTINGS),
        on::Command<&CSettingsDlg::OnTrayAnimation>(IDM_TRAY_ANIMATION),
        on::Command<&CSettingsDlg::OnTrayExit>(IDM_TRAY_EXIT),
        on::CtlColor<&CSettingsDlg::OnCtlColor>(),
        on::Notice<&CSettingsDlg::OnDestroy>(WM_DESTROY),
        on::Command<&CSettingsDlg::OnCancelClicked>(IDCANCEL),
        on::Command<&CSettingsDlg::OnApplyClicked>(IDOK),
        on::Command<&CSettingsDlg::OnDefaultsClicked>(IDC_DEFAULTS),
        on::Command<&CSettingsDlg::OnSwatchClicked>(IDC_SWATCH),
        on::Command<&CSettingsDlg::OnSparkMotionClicked>(IDC_SPARK_MOTION),
    };
    static const MessageMap map{&CDialog::ClassMessages(), entries};
    return map;
}

// Runs while the window is still hidden, from inside Create.
BOOL CSettingsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (const HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE)) {
        const wchar_t* about = nullptr;
        // With no buffer, LoadStringW points into the resource; the text has no terminating zero.
        const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&about), 0);
        if (length > 0) {
            const std::wstring text(about, static_cast<std::size_t>(length));
            AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, text.c_str());
        }
    }

    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    FillControls(m_engine.GetDefaults());
    // The value columns are as narrow as three digits at the dialog's font: the edits keep one
    // point on either side instead of the font's margins, so that every value shows whole.
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[8] = {};
        if (GetClassNameW(child, kind, static_cast<int>(std::size(kind))) > 0 && _wcsicmp(kind, L"Edit") == 0) {
            SendMessageW(child, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
        }
    }
    // At a start at log-on the shell may not be ready for icons yet: rather than run without
    // one, try again for a while.
    if (!AddTrayIcon(m_hWnd)) {
        m_trayRetriesLeft = kTrayRetries;
        SetTimer(m_hWnd, kTrayRetryTimer, kTrayRetryInterval, nullptr);
    }

    m_engine.StartAnimation();
    return TRUE;
}

void CSettingsDlg::FillControls(SparkSettings settings)
{
    SetCheck(m_hWnd, IDC_CLICK_ENABLED, settings.clickEnabled);
    SetCheck(m_hWnd, IDC_MOVE_ENABLED, settings.moveEnabled);
    SetNumberText(m_hWnd, IDC_REFRESH_RATE, settings.refreshRate);
    SetSwatchColor(settings.sparkColor);
    SetNumberText(m_hWnd, IDC_GRAVITY, static_cast<double>(settings.gravity));
    for (const IntegerField& field : kIntegerFields) {
        SetNumberText(m_hWnd, field.controlId, settings.*field.member);
    }
}

SparkSettings CSettingsDlg::ReadControls() const
{
    SparkSettings settings{};
    settings.clickEnabled = IsDlgButtonChecked(m_hWnd, IDC_CLICK_ENABLED) != 0;
    settings.moveEnabled = IsDlgButtonChecked(m_hWnd, IDC_MOVE_ENABLED) != 0;
    settings.refreshRate = std::atoi(NumberText(m_hWnd, IDC_REFRESH_RATE).c_str());
    settings.colorRed = GetRValue(g_swatchColor);
    settings.colorGreen = GetGValue(g_swatchColor);
    settings.colorBlue = GetBValue(g_swatchColor);
    settings.sparkColor = g_swatchColor;
    settings.gravity = static_cast<float>(std::atof(NumberText(m_hWnd, IDC_GRAVITY).c_str()));
    for (const IntegerField& field : kIntegerFields) {
        settings.*field.member = std::atoi(NumberText(m_hWnd, field.controlId).c_str());
    }
    return settings;
}

void CSettingsDlg::SetSwatchColor(COLORREF color)
{
    g_swatchColor = color;
    m_swatchBrush = CBrush(CreateSolidBrush(color));

    // Painted at once; the swatch fills itself with the brush whenever it repaints (OnCtlColor).
    const WindowDc dc = TakeWindowDc(GetDlgItem(IDC_SWATCH));
    const Selection brush = Select(dc.Get(), m_swatchBrush.Get());
    Rectangle(dc.Get(), 0, 0, 38, 16);
}

void CSettingsDlg::HideAndResumeInput()
{
    AddTrayIcon(m_hWnd);
    ShowWindow(SW_HIDE);
    m_engine.ResumeNewSparks();
}

Handled CSettingsDlg::OnSysCommand(UINT id, LPARAM)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        ShowAboutBox();
    } else if (id == SC_MINIMIZE) {
        // Hidden instead of minimised, as by Cancel; the controls are not applied.
        HideAndResumeInput();
    } else if (id == SC_CLOSE) {
        DestroyWindow();
    } else {
        return Handled::No;
    }
    return Handled::Yes;
}

// A request to close from outside: taskkill without /f, an installer, or any program that asks
// the windows of ours to close, hidden or shown. Left to the dialog manager it would become
// "Отмена" and the program would go on, so it ends the program as the close box does. Esc,
// Enter and "Отмена" come as IDCANCEL, not as this, and only hide the window.
Handled CSettingsDlg::OnClose()
{
    DestroyWindow();
    return Handled::Yes;
}

// Every top-level window hears of a new display size, ours hidden or shown; the sparks keep to the
// new screen from the next tick on.
std::optional<LRESULT> CSettingsDlg::OnDisplayChange(WPARAM, LPARAM)
{
    m_engine.DisplayChanged();
    return std::nullopt;
}

Handled CSettingsDlg::OnPaint()
{
    if (!IsIconic(m_hWnd)) {
        return Handled::No;
    }
    const CPaintDC dc(m_hWnd);
    SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    DrawIcon(dc.Get(), x, y, m_hIcon);
    return Handled::Yes;
}

HCURSOR CSettingsDlg::OnQueryDragIcon() { return m_hIcon; }

// 1025 is also DM_SETDEFID. The tray's notifications carry a mouse message in lParam; passed on
// to the dialog's default handling they would make control 0 the default button, after which
// Enter would apply the controls instead of cancelling. So only a real DM_SETDEFID, whose lParam
// is 0, goes on.
std::optional<LRESULT> CSettingsDlg::OnTrayNotify(WPARAM, LPARAM mouseMessage)
{
    if (mouseMessage == 0) {
        return std::nullopt;
    }
    if (mouseMessage == WM_LBUTTONDBLCLK) {
        ShowAboutBox();
    } else if (mouseMessage == WM_RBUTTONUP) {
        ShowTrayMenu();
    }
    return 0;
}

std::optional<LRESULT> CSettingsDlg::OnTaskbarCreated(WPARAM, LPARAM)
{
    // The new shell knows no icons: add ours again.
    if (AddTrayIcon(m_hWnd)) {
        KillTimer(m_hWnd, kTrayRetryTimer);
    }
    return 0;
}

void CSettingsDlg::OnTimer(UINT_PTR id)
{
    if (id == kTrayRetryTimer && (AddTrayIcon(m_hWnd) || --m_trayRetriesLeft == 0)) {
        KillTimer(m_hWnd, kTrayRetryTimer);
    }
}

// Windows may end the process as soon as this returns: the program ends here, through the same
// end of the window as by "Выход".
void CSettingsDlg::OnEndSession(bool ending)
{
    if (ending) {
        DestroyWindow();
    }
}

void CSettingsDlg::ShowTrayMenu()
{
    const CMenu menu(CreatePopupMenu());
    const UINT animationCheck = m_engine.AnimationRunning() ? MF_CHECKED : MF_UNCHECKED;
    AppendMenuW(menu.Get(), MF_STRING, IDM_TRAY_ABOUT, L"" EMBERWISP_PRODUCT_NAME);
    AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.Get(), MF_STRING, IDM_TRAY_SETTINGS, L"Настройки");
    AppendMenuW(menu.Get(), MF_STRING | animationCheck, IDM_TRAY_ANIMATION, L"Анимация");
    AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.Get(), MF_STRING, IDM_TRAY_EXIT, L"Выход");
    SetMenuDefaultItem(menu.Get(), 0, TRUE);

    POINT cursor{};
    GetCursorPos(&cursor);
    // In the foreground, even while hidden, so that a click elsewhere closes the menu; the
    // message afterwards lets the menu close properly the next time too.
    SetForegroundWindow(m_hWnd);
    TrackPopupMenu(menu.Get(), 0, cursor.x, cursor.y, 0, m_hWnd, nullptr);
    PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

void CSettingsDlg::OnTrayAbout() { ShowAboutBox(); }

void CSettingsDlg::OnTraySettings()
{
    // No new sparks while the window shows; those in flight go on.
    m_engine.PauseNewSparks();
    // Placed when it first shows, not when it was made hidden at the start, perhaps before
    // there was a taskbar; later it opens where the user left it.
    if (!m_placed) {
        CenterOnWorkArea();
        m_placed = true;
    }
    ShowWindow(SW_RESTORE);
}

void CSettingsDlg::OnTrayAnimation() { m_engine.ToggleAnimation(); }

void CSettingsDlg::OnTrayExit()
{
    ShowWindow(SW_RESTORE);
    DestroyWindow();
}

HBRUSH CSettingsDlg::OnCtlColor(HDC, HWND control, UINT kind)
{
    // Read-only edits and check boxes ask as statics too: only the swatch gets the brush.
    if (kind == CTLCOLOR_STATIC && GetDlgCtrlID(control) == IDC_SWATCH) {
        return m_swatchBrush.Get();
    }
    return nullptr;
}

// Every end of the program passes here: "Выход", the close box, a close request, the end of the
// session, a quit from outside. The workers are waited for here rather than after the message
// loop, so that they have ended also when Windows ends the process right after the end of the
// session.
Handled CSettingsDlg::OnDestroy()
{
    m_swatchBrush.Reset();
    KillTimer(m_hWnd, kTrayRetryTimer);
    StopWorkers(kWorkerStopTimeout);
    RemoveTrayIcon(m_hWnd);
    // The dialog manager frees its own data at the end too.
    return Handled::No;
}

void CSettingsDlg::OnCancelClicked() { HideAndResumeInput(); }

void CSettingsDlg::OnApplyClicked()
{
    AddTrayIcon(m_hWnd);
    ShowWindow(SW_HIDE);
    m_engine.SetSettings(ReadControls());
    m_engine.ResumeNewSparks();
}

void CSettingsDlg::OnDefaultsClicked() { FillControls(m_engine.GetDefaults()); }

void CSettingsDlg::OnSwatchClicked()
{
    // Owned by this window, which stays disabled while the chooser shows: a second click on the
    // swatch cannot open a second chooser.
    CColorDialog chooser(0, 0, this);
    if (chooser.DoModal() == IDOK) {
        SetSwatchColor(chooser.GetColor());
    }
}

void CSettingsDlg::OnSparkMotionClicked()
{
    const bool on = IsDlgButtonChecked(m_hWnd, IDC_SPARK_MOTION) == BST_CHECKED;
    m_engine.SetMotion(on);
    if (!on) {
        SetCheck(m_hWnd, IDC_CLICK_ENABLED, false);
        SetCheck(m_hWnd, IDC_MOVE_ENABLED, false);
    }
}
