// SPDX-License-Identifier: GPL-3.0-or-later
// Quorvane - how close a picture is to a reference: PSNR and SSIM over the
// red, green and blue channels of two binary PPM files of one size, of 8 or
// 16 bits a channel (a reference of 16 bits is not rounded to the 8 bits
// the picture has).
//
//     quorvane-picture-score REFERENCE.ppm PICTURE.ppm
//
// prints "PSNR SSIM": the peak signal-to-noise ratio in dB (99 for equal
// pictures) and the mean structural similarity of the channels, each
// computed over 11 x 11 Gaussian windows (sigma 1.5) with the constants of
// its authors (K1 0.01, K2 0.03), as reference tools do.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<double> rgb; // three values a pixel, 0 to 255
};

Picture read_ppm(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Picture picture;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (!in || magic != "P6" || (maximum != 255 && maximum != 65535) || picture.width <= 0 || picture.height <= 0)
        throw std::runtime_error(path + ": not a binary PPM of 8 or 16 bits a channel");
    std::size_t const values = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    std::size_t const width = maximum == 255 ? 1 : 2;
    std::vector<unsigned char> bytes(values * width);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in)
        throw std::runtime_error(path + ": cut short");
    picture.rgb.resize(values);
    for (std::size_t i = 0; i < values; ++i)
        picture.rgb[i] = width == 1 ? bytes[i] : (bytes[2 * i] * 256.0 + bytes[2 * i + 1]) * 255.0 / 65535.0;
    return picture;
}

double psnr(Picture const& a, Picture const& b)
{
    double squared = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i)
        squared += (a.rgb[i] - b.rgb[i]) * (a.rgb[i] - b.rgb[i]);
    double const mse = squared / static_cast<double>(a.rgb.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// One channel's mean SSIM over the windows that lie wholly inside.
double ssim_channel(Picture const& a, Picture const& b, int channel)
{
    constexpr int radius = 5;
    constexpr double sigma = 1.5;
    double weights[2 * radius + 1];
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += weights[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& w : weights)
        w /= total;
    double const c1 = (0.01 * 255) * (0.01 * 255);
    double const c2 = (0.03 * 255) * (0.03 * 255);
    int const width = a.width, height = a.height;
    auto at = [&](Picture const& p, int x, int y) {
        return p.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3
            + static_cast<std::size_t>(channel)];
    };
    if (width < 2 * radius + 1 || height < 2 * radius + 1) {
        // Too small for a window: one over the whole.
        double ma = 0, mb = 0, n = static_cast<double>(width) * height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ma += at(a, x, y), mb += at(b, x, y);
        ma /= n, mb /= n;
        double va = 0, vb = 0, cov = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double const da = at(a, x, y) - ma, db = at(b, x, y) - mb;
                va += da * da, vb += db * db, cov += da * db;
            }
        va /= n, vb /= n, cov /= n;
        return ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
    }
    // The five moments, blurred across and then down.
    std::size_t const size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<double> moments[5];
    for (auto& m : moments)
        m.assign(size, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = radius; x < width - radius; ++x) {
            double s[5] = {};
            for (int k = -radius; k <= radius; ++k) {
                double const w = weights[k + radius], va = at(a, x + k, y), vb = at(b, x + k, y);
                s[0] += w * va, s[1] += w * vb, s[2] += w * va * va, s[3] += w * vb * vb, s[4] += w * va * vb;
            }
            for (int m = 0; m < 5; ++m)
                moments[m][static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = s[m];
        }
    }
    double sum = 0;
    long count = 0;
    for (int y = radius; y < height - radius; ++y) {
        for (int x = radius; x < width - radius; ++x) {
            double s[5] = {};
            for (int k = -radius; k <= radius; ++k)
                for (int m = 0; m < 5; ++m)
                    s[m] += weights[k + radius]
                        * moments[m][static_cast<std::size_t>(y + k) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            double const va = s[2] - s[0] * s[0], vb = s[3] - s[1] * s[1], cov = s[4] - s[0] * s[1];
            sum += ((2 * s[0] * s[1] + c1) * (2 * cov + c2)) / ((s[0] * s[0] + s[1] * s[1] + c1) * (va + vb + c2));
            ++count;
        }
    }
    return sum / static_cast<double>(count);
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REFERENCE.ppm PICTURE.ppm\n", argv[0]);
        return 2;
    }
    try {
        Picture const reference = read_ppm(argv[1]);
        Picture const picture = read_ppm(argv[2]);
        if (reference.width != picture.width || reference.height != picture.height)
            throw std::runtime_error("the pictures differ in size");
        double const ssim = (ssim_channel(reference, picture, 0) + ssim_channel(reference, picture, 1)
                                + ssim_channel(reference, picture, 2))
            / 3;
        std::printf("%.3f %.5f\n", psnr(reference, picture), ssim);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
