#pragma once

#include <windows.h>

#include <optional>
#include <span>
#include <type_traits>

class CWnd;

// A handler's answer where it may leave a message to the default handling.
enum class Handled { No, Yes };

// What the tables did with a message: handled, with the message's result, or left to the
// default handling (for a dialog, the dialog manager's).
struct Reply {
    bool handled;
    LRESULT result;
};

inline constexpr Reply kNotHandled{false, 0};

// One row of a window class's message table: the message it takes and the handler it calls.
// Rows are made by the functions in namespace `on`, which check each handler's signature.
struct MessageEntry {
    enum class Match {
        Message,           // `message`
        Command,           // WM_COMMAND with `commandId` and `notifyCode`
        RegisteredMessage, // the number in `*registered`, once it is registered (not 0)
        CtlColor,          // any WM_CTLCOLOR... message
    };

    Match match;
    UINT message;
    UINT commandId;
    UINT notifyCode;
    const UINT* registered;
    Reply (*call)(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam);

    bool Matches(UINT msg, WPARAM wParam) const
    {
        switch (match) {
        case Match::Message:
            return msg == message;
        case Match::Command:
            return msg == WM_COMMAND && LOWORD(wParam) == commandId && HIWORD(wParam) == notifyCode;
        case Match::RegisteredMessage:
            return *registered != 0 && msg == *registered;
        case Match::CtlColor:
            return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
        }
        return false;
    }
};

// A class's table, searched first to last, then its base class's table.
struct MessageMap {
    const MessageMap* base;
    std::span<const MessageEntry> entries;
};

namespace on {
namespace detail {

template <typename Member>
struct MemberClass;
template <typename Class, typename Result, typename... Args>
struct MemberClass<Result (Class::*)(Args...)> {
    using type = Class;
};

template <auto Handler>
using ClassOf = typename MemberClass<decltype(Handler)>::type;

// The handler must be a member of a window class with exactly the given signature.
template <auto Handler, typename Signature>
constexpr bool kHandles = std::conjunction_v<std::is_base_of<CWnd, ClassOf<Handler>>,
                                             std::is_same<decltype(Handler), Signature ClassOf<Handler>::*>>;

template <auto Handler>
ClassOf<Handler>& Target(CWnd& wnd)
{
    return static_cast<ClassOf<Handler>&>(wnd);
}

inline Reply Done(LRESULT result = 0) { return {true, result}; }

inline Reply From(std::optional<LRESULT> result) { return result ? Done(*result) : kNotHandled; }

inline Reply From(Handled handled) { return handled == Handled::Yes ? Done() : kNotHandled; }

} // namespace detail

// std::optional<LRESULT> OnX(WPARAM, LPARAM): any message; no value leaves it to the default
// handling.
template <auto Handler>
    requires(detail::kHandles<Handler, std::optional<LRESULT>(WPARAM, LPARAM)>)
constexpr MessageEntry Message(UINT message)
{
    return {MessageEntry::Match::Message, message, 0, 0, nullptr, [](CWnd& wnd, UINT, WPARAM wParam, LPARAM lParam) {
                return detail::From((detail::Target<Handler>(wnd).*Handler)(wParam, lParam));
            }};
}

// std::optional<LRESULT> OnX(WPARAM, LPARAM): a message whose number is registered at run time.
template <auto Handler>
    requires(detail::kHandles<Handler, std::optional<LRESULT>(WPARAM, LPARAM)>)
constexpr MessageEntry RegisteredMessage(const UINT& message)
{
    return {MessageEntry::Match::RegisteredMessage,
            0,
            0,
            0,
            &message,
            [](CWnd& wnd, UINT, WPARAM wParam, LPARAM lParam) {
                return detail::From((detail::Target<Handler>(wnd).*Handler)(wParam, lParam));
            }};
}

// void OnX(): a menu command or a control's notification (code 0: BN_CLICKED, STN_CLICKED).
template <auto Handler>
    requires(detail::kHandles<Handler, void()>)
constexpr MessageEntry Command(UINT id, UINT notifyCode = 0)
{
    return {MessageEntry::Match::Command, WM_COMMAND, id, notifyCode, nullptr, [](CWnd& wnd, UINT, WPARAM, LPARAM) {
                (detail::Target<Handler>(wnd).*Handler)();
                return detail::Done();
            }};
}

// Handled OnX(): a message that carries nothing and gives 0 when handled (WM_PAINT, WM_DESTROY).
template <auto Handler>
    requires(detail::kHandles<Handler, Handled()>)
constexpr MessageEntry Notice(UINT message)
{
    return {MessageEntry::Match::Message, message, 0, 0, nullptr, [](CWnd& wnd, UINT, WPARAM, LPARAM) {
                return detail::From((detail::Target<Handler>(wnd).*Handler)());
            }};
}

// Handled OnSysCommand(UINT id, LPARAM cursor)
template <auto Handler>
    requires(detail::kHandles<Handler, Handled(UINT, LPARAM)>)
constexpr MessageEntry SysCommand()
{
    return {MessageEntry::Match::Message,
            WM_SYSCOMMAND,
            0,
            0,
            nullptr,
            [](CWnd& wnd, UINT, WPARAM wParam, LPARAM lParam) {
                return detail::From((detail::Target<Handler>(wnd).*Handler)(static_cast<UINT>(wParam), lParam));
            }};
}

// void OnTimer(UINT_PTR id)
template <auto Handler>
    requires(detail::kHandles<Handler, void(UINT_PTR)>)
constexpr MessageEntry Timer()
{
    return {MessageEntry::Match::Message, WM_TIMER, 0, 0, nullptr, [](CWnd& wnd, UINT, WPARAM wParam, LPARAM) {
                (detail::Target<Handler>(wnd).*Handler)(static_cast<UINT_PTR>(wParam));
                return detail::Done();
            }};
}

// void OnEndSession(bool ending): the answer to WM_QUERYENDSESSION came back; `ending` says
// whether the session ends now.
template <auto Handler>
    requires(detail::kHandles<Handler, void(bool)>)
constexpr MessageEntry EndSession()
{
    return {MessageEntry::Match::Message, WM_ENDSESSION, 0, 0, nullptr, [](CWnd& wnd, UINT, WPARAM wParam, LPARAM) {
                (detail::Target<Handler>(wnd).*Handler)(wParam != FALSE);
                return detail::Done();
            }};
}

// HCURSOR OnQueryDragIcon()
template <auto Handler>
    requires(detail::kHandles<Handler, HCURSOR()>)
constexpr MessageEntry QueryDragIcon()
{
    return {MessageEntry::Match::Message, WM_QUERYDRAGICON, 0, 0, nullptr, [](CWnd& wnd, UINT, WPARAM, LPARAM) {
                return detail::Done(reinterpret_cast<LRESULT>((detail::Target<Handler>(wnd).*Handler)()));
            }};
}

// HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind), kind one of CTLCOLOR_MSGBOX to
// CTLCOLOR_STATIC, which follow the order of the WM_CTLCOLOR... messages. A null brush leaves
// the control's colours to the default handling.
template <auto Handler>
    requires(detail::kHandles<Handler, HBRUSH(HDC, HWND, UINT)>)
constexpr MessageEntry CtlColor()
{
    return {MessageEntry::Match::CtlColor, 0, 0, 0, nullptr, [](CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
                const HBRUSH brush = (detail::Target<Handler>(wnd).*Handler)(reinterpret_cast<HDC>(wParam),
                                                                             reinterpret_cast<HWND>(lParam),
                                                                             message - WM_CTLCOLORMSGBOX);
                return brush ? detail::Done(reinterpret_cast<LRESULT>(brush)) : kNotHandled;
            }};
}

} // namespace on
