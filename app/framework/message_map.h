#pragma once

#include <windows.h>

#include <span>
#include <type_traits>

class CWnd;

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
    LRESULT (*call)(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam);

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
constexpr bool kHandles = std::is_base_of_v<CWnd, ClassOf<Handler>> &&
                          std::is_same_v<decltype(Handler), Signature ClassOf<Handler>::*>;

template <auto Handler>
ClassOf<Handler>& Target(CWnd& wnd)
{
    return static_cast<ClassOf<Handler>&>(wnd);
}

} // namespace detail

// LRESULT OnX(WPARAM, LPARAM): any message, its result returned as it is.
template <auto Handler>
    requires detail::kHandles<Handler, LRESULT(WPARAM, LPARAM)>
constexpr MessageEntry Message(UINT message)
{
    return {MessageEntry::Match::Message, message, 0, 0, nullptr,
            [](CWnd& wnd, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
                return (detail::Target<Handler>(wnd).*Handler)(wParam, lParam);
            }};
}

// LRESULT OnX(WPARAM, LPARAM): a message whose number is registered at run time.
template <auto Handler>
    requires detail::kHandles<Handler, LRESULT(WPARAM, LPARAM)>
constexpr MessageEntry RegisteredMessage(const UINT& message)
{
    return {MessageEntry::Match::RegisteredMessage, 0, 0, 0, &message,
            [](CWnd& wnd, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
                return (detail::Target<Handler>(wnd).*Handler)(wParam, lParam);
            }};
}

// void OnX(): a menu command or a control's notification (code 0: BN_CLICKED, STN_CLICKED).
template <auto Handler>
    requires detail::kHandles<Handler, void()>
constexpr MessageEntry Command(UINT id, UINT notifyCode = 0)
{
    return {MessageEntry::Match::Command, WM_COMMAND, id, notifyCode, nullptr,
            [](CWnd& wnd, UINT, WPARAM, LPARAM) -> LRESULT {
                (detail::Target<Handler>(wnd).*Handler)();
                return 0;
            }};
}

// void OnX(): a message that carries nothing and gives 0 (WM_PAINT, WM_DESTROY).
template <auto Handler>
    requires detail::kHandles<Handler, void()>
constexpr MessageEntry Notice(UINT message)
{
    return {MessageEntry::Match::Message, message, 0, 0, nullptr,
            [](CWnd& wnd, UINT, WPARAM, LPARAM) -> LRESULT {
                (detail::Target<Handler>(wnd).*Handler)();
                return 0;
            }};
}

// void OnSysCommand(UINT id, LPARAM cursor)
template <auto Handler>
    requires detail::kHandles<Handler, void(UINT, LPARAM)>
constexpr MessageEntry SysCommand()
{
    return {MessageEntry::Match::Message, WM_SYSCOMMAND, 0, 0, nullptr,
            [](CWnd& wnd, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
                (detail::Target<Handler>(wnd).*Handler)(static_cast<UINT>(wParam), lParam);
                return 0;
            }};
}

// HCURSOR OnQueryDragIcon()
template <auto Handler>
    requires detail::kHandles<Handler, HCURSOR()>
constexpr MessageEntry QueryDragIcon()
{
    return {MessageEntry::Match::Message, WM_QUERYDRAGICON, 0, 0, nullptr,
            [](CWnd& wnd, UINT, WPARAM, LPARAM) -> LRESULT {
                return reinterpret_cast<LRESULT>((detail::Target<Handler>(wnd).*Handler)());
            }};
}

// HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind), kind one of CTLCOLOR_MSGBOX to
// CTLCOLOR_STATIC, which follow the order of the WM_CTLCOLOR... messages.
template <auto Handler>
    requires detail::kHandles<Handler, HBRUSH(HDC, HWND, UINT)>
constexpr MessageEntry CtlColor()
{
    return {MessageEntry::Match::CtlColor, 0, 0, 0, nullptr,
            [](CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                return reinterpret_cast<LRESULT>((detail::Target<Handler>(wnd).*Handler)(
                    reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                    message - WM_CTLCOLORMSGBOX));
            }};
}

} // namespace on
