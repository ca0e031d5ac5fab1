// Helpers shared by the raster and text tests: a memory DC with its own bitmap, pixel read-back
// through GetPixel, and pictures as rows of characters.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sdk/win32.h"

namespace gdi_test {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC with a bitmap of its own selected and filled; everything is released at the end.
class MemoryCanvas {
public:
    MemoryCanvas(int width, int height, COLORREF fill = kWhite) : width_(width), height_(height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        previous_ = SelectObject(dc_, bitmap_);
        Fill(fill);
    }
    ~MemoryCanvas()
    {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void Fill(COLORREF color)
    {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                SetPixel(dc_, x, y, color);
            }
        }
    }

    std::vector<COLORREF> Pixels() const
    {
        std::vector<COLORREF> out;
        out.reserve(static_cast<size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                out.push_back(GetPixel(dc_, x, y));
            }
        }
        return out;
    }

    int Count(COLORREF color) const
    {
        int n = 0;
        for (COLORREF p : Pixels()) {
            n += p == color ? 1 : 0;
        }
        return n;
    }

    // One string a row; colours found in `legend` become its character, every other colour '?'.
    std::vector<std::string> Picture(const std::map<COLORREF, char>& legend) const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                const auto it = legend.find(GetPixel(dc_, x, y));
                row += it == legend.end() ? '?' : it->second;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The smallest rectangle holding every pixel of `color`; empty (all zero) when there is none.
    RECT BoundsOf(COLORREF color) const
    {
        RECT r{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (GetPixel(dc_, x, y) == color) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
            }
        }
        return r.right == 0 ? RECT{0, 0, 0, 0} : r;
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace gdi_test
