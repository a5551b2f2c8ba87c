#pragma once

#include <windows.h>

#include <functional>
#include <type_traits>
#include <utility>

// What an owner keeps beside its handle when the release needs nothing else.
struct NoContext {};

// Owns a handle that one call releases. Moves, never copies. A release that needs a second value
// (the window whose DC it is, the DC an object is selected into, the maker that made the handle)
// is called as Release(context, handle), and the owner keeps the context with the handle.
template <typename Handle, auto Release, typename Context = NoContext>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) requires std::is_same_v<Context, NoContext> : handle_(handle) {}
    UniqueHandle(Context context, Handle handle) : context_(context), handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept
        : context_(other.context_), handle_(std::exchange(other.handle_, nullptr))
    {
    }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset();
            context_ = other.context_;
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    // Releases the handle held, if any, and holds the one given, with the same context.
    void Reset(Handle handle = nullptr)
    {
        if (handle_) {
            if constexpr (std::is_same_v<Context, NoContext>) {
                std::invoke(Release, handle_);
            } else {
                std::invoke(Release, context_, handle_);
            }
        }
        handle_ = handle;
    }
    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    [[no_unique_address]] Context context_{};
    Handle handle_ = nullptr;
};

// A GDI object of one's own: a brush, a bitmap.
template <typename Object>
using UniqueGdiObject = UniqueHandle<Object, &::DeleteObject>;

// A DC from GetDC, given back to its window (null: the screen).
using WindowDc = UniqueHandle<HDC, &::ReleaseDC, HWND>;
inline WindowDc TakeWindowDc(HWND window) { return {window, ::GetDC(window)}; }

// An object selected into a DC: the object it replaced goes back in at the end, so that the
// selected one can be deleted afterwards. Empty when the selection failed.
using Selection = UniqueHandle<HGDIOBJ, &::SelectObject, HDC>;
inline Selection Select(HDC dc, HGDIOBJ object) { return {dc, ::SelectObject(dc, object)}; }

// A window, destroyed by the thread that made it: only that thread can.
using UniqueWindow = UniqueHandle<HWND, &::DestroyWindow>;
