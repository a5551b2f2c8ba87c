// Turns the frames of a recording into an animated GIF, and one of them into a PNG, with the
// preview's writers: each GIF frame holds only what changed, which keeps a recording of sparks
// over a still desktop small, and the spark colour stays exact.
//
//   emberwisp_frames_gif LIST OUT.gif [INDEX OUT.png]
//
// LIST has one line per frame: its delay in hundredths of a second and the path of a binary PPM
// (P6, 255). All frames have the first one's size. INDEX (from 0) picks the frame for OUT.png.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "preview_export.h"

namespace {

constexpr ColorRef kSparkColor = MakeColor(255, 203, 99);

bool ReadPpm(const std::string& path, Picture& picture, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0) {
        error = path + ": not a binary PPM with 8-bit channels";
        return false;
    }
    const auto count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    std::string rgb(count * 3, '\0');
    if (!in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()))) {
        error = path + ": the picture is cut short";
        return false;
    }
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        picture.pixels[i] = MakeColor(static_cast<unsigned char>(rgb[3 * i]),
                                      static_cast<unsigned char>(rgb[3 * i + 1]),
                                      static_cast<unsigned char>(rgb[3 * i + 2]));
    }
    return true;
}

int Fail(const std::string& error)
{
    std::cerr << "emberwisp_frames_gif: " << error << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::cerr << "usage: emberwisp_frames_gif LIST OUT.gif [INDEX OUT.png]\n";
        return 2;
    }
    const long pngIndex = argc == 5 ? std::strtol(argv[3], nullptr, 10) : -1;
    std::ifstream list(argv[1]);
    if (!list) return Fail(std::string("cannot read ") + argv[1]);

    GifWriter gif;
    std::string error;
    int delay = 0;
    std::string path;
    long index = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (; list >> delay >> path; ++index) {
        Picture frame;
        if (!ReadPpm(path, frame, error)) return Fail(error);
        if (index == 0) {
            width = frame.width;
            height = frame.height;
            if (!gif.Open(argv[2], frame.width, frame.height, {kSparkColor}, error)) return Fail(error);
        } else if (frame.width != width || frame.height != height) {
            return Fail(path + ": not the size of the first frame");
        }
        if (!gif.AddFrame(frame, delay, error)) return Fail(error);
        if (index == pngIndex && !WritePng(argv[4], frame, error)) return Fail(error);
    }
    if (index == 0) return Fail(std::string("no frames in ") + argv[1]);
    if (pngIndex >= index) return Fail("there is no frame " + std::to_string(pngIndex));
    if (!gif.Close(error)) return Fail(error);
    return 0;
}
