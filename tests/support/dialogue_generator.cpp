#include "dialogue_generator.h"

#include <random>

namespace cropcost::testing_support {

namespace {

// std::mt19937's output is fixed by the standard, but uniform_int_distribution
// is each library's own, so the draws are made here. below() is the method
// libstdc++ 12 uses for a 32-bit engine (Lemire's multiply and reject), so
// every seed keeps the dialogue it gave when libstdc++ drew it.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // 0 to n - 1, for n from 1 to INT_MAX.
    int below(int n) {
        const auto range = static_cast<std::uint32_t>(n);
        std::uint64_t product = draw() * range;
        if (static_cast<std::uint32_t>(product) < range) {
            // 2^32 mod range: rejecting low halves below it leaves every
            // result the same number of draws.
            const auto threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % range);
            while (static_cast<std::uint32_t>(product) < threshold) {
                product = draw() * range;
            }
        }
        return static_cast<int>(product >> 32);
    }
    bool one_in(int n) { return below(n) == 0; }
    template <std::size_t N>
    const char* pick(const char* const (&choices)[N]) {
        return choices[below(static_cast<int>(N))];
    }

private:
    std::uint64_t draw() { return static_cast<std::uint32_t>(engine_()); }

    std::mt19937 engine_;
};

// Each helper appends to `text`, one draw after another, so a seed gives the
// same text whatever order a compiler evaluates operands in.
void space(Random& random, std::string& text) {
    static const char* const spaces[] = {" ", " ", "\n", "\t", "  ", "\r\n", " \v\f "};
    text += random.pick(spaces);
}

void digits(Random& random, int min_count, int max_count, std::string& text) {
    const int count = min_count + random.below(max_count - min_count + 1);
    for (int i = 0; i < count; ++i) {
        text += static_cast<char>('0' + random.below(10));
    }
}

void sign(Random& random, std::string& text) {
    static const char* const signs[] = {"", "", "+", "-"};
    text += random.pick(signs);
}

void rain(Random& random, std::string& text) {
    switch (random.below(8)) {
        case 0: {
            static const char* const specials[] = {"inf", "-INF", "Infinity", "nan", "-NaN"};
            text += random.pick(specials);
            return;
        }
        case 1: {
            // Hexadecimal in the normal range only: glibc rounds some
            // subnormals wrongly.
            sign(random, text);
            text += "0x1.";
            static const char* const hex = "0123456789abcdefABCDEF";
            for (int i = random.below(8); i > 0; --i) {
                text += hex[random.below(22)];
            }
            text += 'p';
            text += std::to_string(random.below(40) - 20);
            return;
        }
        case 2:
            sign(random, text);
            digits(random, 1, 3, text);
            text += 'e';
            sign(random, text);
            digits(random, 1, 2, text);
            return;
        default:
            sign(random, text);
            digits(random, 1, 4, text);
            if (random.one_in(2)) {
                text += '.';
                digits(random, 0, 4, text);
            }
    }
}

void crop(Random& random, std::string& text) {
    if (random.one_in(40)) {
        static const char* const junk[] = {"x", "?", "q1", "a"};
        text += random.pick(junk);  // a read that fails and stays stuck
        return;
    }
    sign(random, text);
    digits(random, 1, 4, text);
    if (random.one_in(20)) {
        text += '.';  // the point becomes the kind
        digits(random, 1, 2, text);
        return;
    }
    if (random.one_in(3)) {
        space(random, text);
    }
    static const char* const kinds[] = {"a", "a", "b", "b", "c", "A", "B", "z", "\x01", "\xe9", "."};
    text += random.pick(kinds);
}

}  // namespace

std::string batch_input(std::int32_t crops, std::uint32_t seed) {
    Random random(seed);
    std::string text = std::to_string(crops) + " 12.5 7.25\n";
    text.reserve(static_cast<std::size_t>(crops) * 6 + text.size());
    static const char kinds[] = {'a', 'a', 'a', 'b', 'b', 'b', 'c'};
    for (std::int32_t i = 0; i < crops; ++i) {
        text += std::to_string(random.below(1000));
        text += ' ';
        text += kinds[random.below(7)];
        text += '\n';
    }
    return text;
}

std::string varied_input(std::uint32_t seed) {
    Random random(seed);
    const int crops = random.below(12) - 2;
    std::string text;
    space(random, text);
    text += std::to_string(crops);
    space(random, text);
    rain(random, text);
    space(random, text);
    rain(random, text);
    text += '\n';
    // Now and then the input ends before every crop has been given.
    const int given = random.one_in(6) ? random.below(crops > 0 ? crops : 1) : crops;
    for (int i = 0; i < given; ++i) {
        crop(random, text);
        if (random.one_in(4)) {
            space(random, text);
        } else {
            text += '\n';
        }
    }
    return text;
}

}  // namespace cropcost::testing_support
