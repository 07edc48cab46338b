// Why a crop list costs what it does, for the page: the figures the program
// works the cost out from, computed by the program's own code (the numeral
// reader and cost/) on the same list, and given as text. A WASI reactor: it
// has no main, only the one function the page's worker calls.
//
// Each figure is given as a text that reads back as the value computed, a
// float's as a float and a double's as a double: the fewest significant
// digits, correctly rounded, that do (7.1 for the float nearest 7.1, not
// 7.099999904632568), or a whole number's own digits where they are shorter.
// So nothing is rounded for show and no digit claims more than the value
// holds. Where the tariff works on a float in double precision, the float's
// double text is given too, as the arithmetic uses it. snprintf and strtod
// rather than to_chars, whose tables made this module nearly four times the
// size of the program (177 KB against 48 KB).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

#include "cost.h"
#include "crop_formulas.h"
#include "io/input.h"
#include "read/scan.h"

namespace {

using cropcost::Input;

// The answer, kept until the next call, when the page has read it.
class Text {
public:
    void clear() { at_ = 0; }
    void add(std::string_view part) {
        for (const char c : part) {
            if (at_ + 1 < sizeof text_) {
                text_[at_++] = c;
            }
        }
    }
    void add_number(std::int32_t value) {
        char digits[16];
        const int length = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
        add({digits, static_cast<std::size_t>(length)});
    }
    void add_number(float value) { add_real(value, std::numeric_limits<float>::max_digits10); }
    void add_number(double value) { add_real(value, std::numeric_limits<double>::max_digits10); }
    // As a person reads it: rounded to two decimals (by %.2f, which rounds
    // the value's exact binary form correctly), less the zeros that end it:
    // 7.1000004 as 7.1, 141.00002 as 141, -0.001 as 0. Where the figure so
    // rounded would say something else than the value (`same(rounded)` is
    // false: a net amount rounded onto a band's edge, a value rounded to
    // the next whole number), and where the value is too large to hold
    // decimals, it is written as add_number() writes it.
    template <typename Same>
    void add_plain(double value, Same same) {
        char digits[32];
        if (std::isfinite(value) && std::fabs(value) < 1e15) {
            int length = std::snprintf(digits, sizeof digits, "%.2f", value);
            while (digits[length - 1] == '0') {
                --length;
            }
            if (digits[length - 1] == '.') {
                --length;
            }
            digits[length] = '\0';
            const std::string_view shown{digits, static_cast<std::size_t>(length)};
            if (same(std::strtod(digits, nullptr))) {
                add(shown == "-0" ? "0" : shown);
                return;
            }
        }
        add_number(value);
    }
    void add_plain(double value) {
        add_plain(value, [](double) { return true; });
    }
    // Ends a field: the page splits the text at each newline.
    void end() { add("\n"); }
    const char* finish() {
        text_[at_] = '\0';
        return text_;
    }

private:
    // The fewest significant digits that read back as the value (max_digits10
    // always do; %e's conversion is exact and rounds correctly at each
    // precision tried), then written out in full or with an exponent,
    // whichever is shorter, in full where they tie: 20, not 2e+01; 1e+10,
    // not 10000000000. In full, a whole number has all its own digits, which
    // read back too: 12455404544, not 1.2455405e+10. The sign of a NaN means
    // nothing: it is "nan".
    template <typename Number>
    void add_real(Number value, int max_digits) {
        if (std::isnan(value)) {
            add("nan");
            return;
        }
        char scientific[32];
        int length = std::snprintf(scientific, sizeof scientific, "%g", static_cast<double>(value));
        for (int precision = 1; precision <= max_digits && std::isfinite(value); ++precision) {
            length = std::snprintf(scientific, sizeof scientific, "%.*e", precision - 1,
                                   static_cast<double>(value));
            if (read_back<Number>(scientific) == value) {
                // The digits after the point in full: those of the
                // significant digits below the units.
                const char* exponent = std::strchr(scientific, 'e') + 1;
                const long decimal_exponent = std::strtol(exponent, nullptr, 10);
                const long after_point = std::max(0L, precision - 1 - decimal_exponent);
                char full[400];
                const int full_length = std::snprintf(
                    full, sizeof full, "%.*f", static_cast<int>(after_point), static_cast<double>(value));
                if (full_length <= length) {
                    add({full, static_cast<std::size_t>(full_length)});
                    return;
                }
                break;
            }
        }
        add({scientific, static_cast<std::size_t>(length)});
    }
    template <typename Number>
    static Number read_back(const char* digits) {
        if constexpr (std::is_same_v<Number, float>) {
            return std::strtof(digits, nullptr);
        } else {
            return std::strtod(digits, nullptr);
        }
    }

    // The longest answer is some twenty figures of at most 24 characters
    // each.
    char text_[2048] = {};
    std::size_t at_ = 0;
};

Text answer;

// "%f" on a rain value's text, as the program reads its first line: a value
// that does not read stays 0, and so does the one after it.
bool read_rain(std::string_view text, float& value) {
    Input in(text);
    return cropcost::scan_float(in, value);
}

}  // namespace

// The rain values' texts, and the crops' sizes and kinds (bytes), `count` of
// each. Gives, a line each: the crops' total (float), the rain average
// (double), the net amount (float), the net amount as the double the tariff
// works on, the band (1 to 4), its start, its end (empty for the last band),
// the band's rule with the net amount put in, the value before truncation
// (double), the cost, and how the cost comes of that value: "whole" (its
// whole part), "above" or "below" (beyond the int32 costs, the nearest of
// them) or "nan" (not a number, cost 0). Then the same as a person reads
// them (Text::add_plain): the total, the average, the net amount, the rule
// with it put in, and the value.
extern "C" __attribute__((export_name("explain"))) const char* explain(
    const char* pre, std::int32_t pre_length, const char* prepre, std::int32_t prepre_length,
    const std::int32_t* sizes, const unsigned char* kinds, std::int32_t count) {
    float pre_value = 0.0F;
    float prepre_value = 0.0F;
    if (read_rain({pre, static_cast<std::size_t>(pre_length)}, pre_value)) {
        read_rain({prepre, static_cast<std::size_t>(prepre_length)}, prepre_value);
    }
    float total = 0.0F;
    for (std::int32_t i = 0; i < count; ++i) {
        total = cropcost::formulas::add_crop(total, sizes[i], static_cast<char>(kinds[i]));
    }
    const double average = cropcost::rain_average(pre_value, prepre_value);
    const float net = cropcost::net_amount(total, average);
    const std::int32_t band = cropcost::tariff_band(net);
    const cropcost::TariffTerms terms = cropcost::tariff_terms(band);
    const double value = cropcost::tariff_value(net);
    const std::int32_t cost = cropcost::compute_cost(net);

    Text& text = answer;
    text.clear();
    text.add_number(total);
    text.end();
    text.add_number(average);
    text.end();
    text.add_number(net);
    text.end();
    text.add_number(static_cast<double>(net));
    text.end();
    text.add_number(band);
    text.end();
    text.add_number(terms.start);
    text.end();
    if (band < 4) {
        text.add_number(cropcost::tariff_terms(band + 1).start);
    }
    text.end();
    // (net - start) x factor + base, without the parts that change nothing:
    // a start of 0, a factor of 1, a base of 0.
    const auto add_rule = [&](auto add_net, auto add_figure) {
        const bool parenthesised = terms.start != 0.0 && terms.factor != 1.0;
        if (parenthesised) {
            text.add("(");
        }
        add_net(static_cast<double>(net));
        if (terms.start != 0.0) {
            text.add(" \u2212 ");
            add_figure(terms.start);
        }
        if (parenthesised) {
            text.add(")");
        }
        if (terms.factor != 1.0) {
            text.add(" \u00d7 ");
            add_figure(terms.factor);
        }
        if (terms.base != 0.0) {
            text.add(" + ");
            add_figure(terms.base);
        }
        text.end();
    };
    add_rule([&](double figure) { text.add_number(figure); }, [&](double term) { text.add_number(term); });
    text.add_number(value);
    text.end();
    text.add_number(cost);
    text.end();
    if (std::isnan(value)) {
        text.add("nan");
    } else if (std::trunc(value) == static_cast<double>(cost)) {
        text.add("whole");
    } else {
        text.add(value > 0.0 ? "above" : "below");
    }
    text.end();
    // The net amount rounded is in the band the net amount is in, and the
    // value rounded has the whole part the cost is taken from.
    const auto add_plain_net = [&](double figure) {
        text.add_plain(figure, [&](double rounded) {
            return cropcost::tariff_band(static_cast<float>(rounded)) == band;
        });
    };
    text.add_plain(total);
    text.end();
    text.add_plain(average);
    text.end();
    add_plain_net(static_cast<double>(net));
    text.end();
    add_rule(add_plain_net, [&](double term) { text.add_plain(term); });
    text.add_plain(value, [&](double rounded) { return std::trunc(rounded) == std::trunc(value); });
    return text.finish();
}

// One crop's worth, for its row: its value as the crops' total takes it in
// (a double, before the total narrows to a float), as a person reads it
// (Text::add_plain), then in full (Text::add_number), a line each.
extern "C" __attribute__((export_name("crop_worth"))) const char* crop_worth(std::int32_t size,
                                                                             std::int32_t kind) {
    const double worth = cropcost::formulas::crop_value(size, static_cast<char>(kind));
    Text& text = answer;
    text.clear();
    text.add_plain(worth);
    text.end();
    text.add_number(worth);
    return text.finish();
}
