// The texts the GUI benchmarks feed the text box.
#pragma once

#include <cstddef>
#include <random>
#include <string>

enum class Shape { Lines, Line };

// Mostly printable text with a space every sixth character, either in lines of about 70
// characters (CR LF between them, as a long message would be) or as one line without any
// break.
inline std::string MakeText(std::size_t size, Shape shape = Shape::Lines) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> printable(33, 125);
    std::string text;
    text.reserve(size + 2);
    while (text.size() < size) {
        for (int i = 0; i < 70 && text.size() < size; ++i)
            text += (i % 6 == 5) ? ' ' : static_cast<char>(printable(rng));
        if (shape == Shape::Lines)
            text += "\r\n";
    }
    return text;
}
