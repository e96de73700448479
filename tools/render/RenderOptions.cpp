/*
 * Turns the renderer's command-line words into a RenderOptions value, and supplies the usage text
 * and the default output name. parseRenderOptions resets the options, walks the arguments once and
 * accepts a long option's value either inline as "--name=value" or in the next argument. Each
 * value is checked with the strict number parsers or a fixed list of names, and parsing stops at
 * the first error with a message in error. The one argument that is not an option becomes the
 * input, and after the loop defaultOutputName fills in the output if none was given.
 */
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tovalin
{
namespace
{
    // Accepts only text that is wholly a base-10 integer within [lo, hi], and writes value only on
    // success: "12" gives 12, "12x" fails because end stops at 'x', and a number too large for
    // long long fails with errno set to ERANGE.
    bool parseInt (const std::string& text, long long lo, long long hi, int& value)
    {
        if (text.empty())
            return false;
        // strtoll sets errno only on failure, so it is cleared first; a stale errno left by an
        // earlier call would otherwise reject good input.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll (text.c_str(), &end, 10);
        if (errno != 0 || end == text.c_str() || *end != '\0' || v < lo || v > hi)
            return false;
        // The range check keeps this narrowing exact, because every caller passes bounds that fit
        // in int (1..8192, 1..64, -127..127 and the full int range).
        value = (int) v;
        return true;
    }

    // The same contract for doubles. strtod also reads forms such as "1e3", and the isfinite test
    // rejects "inf" and "nan"; every comparison with NaN is false, so the range test alone would
    // let NaN through.
    bool parseDouble (const std::string& text, double lo, double hi, double& value)
    {
        if (text.empty())
            return false;
        errno = 0;
        char* end = nullptr;
        const double v = std::strtod (text.c_str(), &end);
        if (errno != 0 || end == text.c_str() || *end != '\0' || ! std::isfinite (v) || v < lo || v > hi)
            return false;
        value = v;
        return true;
    }

    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Text with no '=' or with
    // an empty key ("=x") fails, while an empty value ("a=") is accepted.
    bool splitAssignment (const std::string& text, std::string& key, std::string& value)
    {
        const auto eq = text.find ('=');
        if (eq == std::string::npos || eq == 0)
            return false;
        key = text.substr (0, eq);
        value = text.substr (eq + 1);
        return true;
    }
} // namespace

// The help text printed for -h. The ranges and names it lists repeat the checks in
// parseRenderOptions, so the two must change together.
const char* renderUsage()
{
    return "usage: tovalin-render [options] [input.mid]\n"
           "Plays a MIDI file (or the built-in demo) through Tovalin into a WAV file.\n"
           "  -o, --output FILE       WAV to write; default tovalin-demo.wav for the demo,\n"
           "                          else the input's name with .wav\n"
           "  --format F              pcm16 | pcm24 (default) | float32\n"
           "  -r, --rate HZ           host rate: 22050, 44100 (default), 48000, 88200, 96000,\n"
           "                          176400 or 192000\n"
           "  -b, --block N           host block size, default 512 (1..8192)\n"
           "  -c, --channels N        output channels, default 2 (1..64)\n"
           "  -t, --transpose N       shift every note by N semitones (a General MIDI guitar\n"
           "                          part, written at sounding pitch, plays right with -t 12)\n"
           "  -s, --set NAME=VALUE    set a parameter by name or id; VALUE is 0..1 or a step or\n"
           "                          toggle text; repeatable, applied in order after the\n"
           "                          preset, state and preference options\n"
           "  --pref KEY=VALUE        set a preference (samplesOfLatency, chordsDetectionDelay,\n"
           "                          performanceLevel, bend, harmonics, bendOnAftertouch,\n"
           "                          inversions) after the preset and state options\n"
           "  -p, --preset NAME       apply a sound preset\n"
           "  --state FILE            restore a state chunk before rendering\n"
           "  --save-state FILE       write the state chunk after rendering\n"
           "  --tail SECONDS          render this long after the last MIDI event, default 3\n"
           "  --trace FILE|-          one JSON line per block in which the fingering changed or a\n"
           "                          string was plucked (its \"plucks\": the strings plucked)\n"
           "  --simd PATH             vector instructions to use: sse2, avx2 or avx512 (default:\n"
           "                          the widest the processor has, or TOVALIN_SIMD)\n"
           "  --list-params           print id, name, value and text of every parameter, and exit\n"
           "  --list-presets          print the preset names, and exit\n"
           "  -q, --quiet             no progress bar\n"
           "  -h, --help              this text\n";
}

// An empty input means the built-in demo and gets its fixed name. Otherwise the last extension is
// replaced: "songs/a.mid" gives "songs/a.wav", and a name without an extension just gains ".wav".
std::string defaultOutputName (const std::string& input)
{
    if (input.empty())
        return "tovalin-demo.wav";
    const auto slash = input.find_last_of ('/');
    const auto dot = input.find_last_of ('.');
    // The dot counts only if it lies after the last slash with at least one character between
    // them, so "dir.v2/song" gives "dir.v2/song.wav" and "dir/.mid" gives "dir/.mid.wav". With no
    // slash at all any dot counts, so ".mid" becomes ".wav".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
        return input.substr (0, dot) + ".wav";
    return input + ".wav";
}

bool parseRenderOptions (const std::vector<std::string>& args, RenderOptions& o, std::string& error)
{
    // Starts from the defaults on every call, so nothing from an earlier parse into the same
    // object survives.
    o = RenderOptions();
    bool inputSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        std::string a = args[i];
        std::string inlineValue;
        bool hasInline = false;
        // Only words starting with "--" are split at '='. "-o=x" stays whole and ends in the
        // unknown-option branch.
        if (a.rfind ("--", 0) == 0)
        {
            const auto eq = a.find ('=');
            if (eq != std::string::npos)
            {
                inlineValue = a.substr (eq + 1);
                a = a.substr (0, eq);
                hasInline = true;
            }
        }

        // Takes the inline value when there is one, else consumes the next argument by advancing
        // i. The next word is taken even if it starts with '-', so "-o -q" names the output file
        // "-q".
        auto value = [&] (std::string& v)
        {
            if (hasInline)
            {
                v = inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
            {
                error = "option " + a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        // Flags refuse an inline value: "--quiet=1" is an error rather than being read as a flag.
        auto flagOnly = [&]()
        {
            if (hasInline)
            {
                error = "option " + a + " takes no value";
                return false;
            }
            return true;
        };

        std::string v;
        // Help does not end the loop, so an error in a later argument still fails the whole parse.
        if (a == "-h" || a == "--help")
        {
            if (! flagOnly())
                return false;
            o.help = true;
        }
        else if (a == "-q" || a == "--quiet")
        {
            if (! flagOnly())
                return false;
            o.quiet = true;
        }
        else if (a == "--list-params")
        {
            if (! flagOnly())
                return false;
            o.listParams = true;
        }
        else if (a == "--list-presets")
        {
            if (! flagOnly())
                return false;
            o.listPresets = true;
        }
        else if (a == "-o" || a == "--output")
        {
            if (! value (v))
                return false;
            // An empty name can come only from "--output=" or an empty argument. Left through, it
            // would be replaced by the default name at the end, so it is refused here.
            if (v.empty())
            {
                error = "empty output file name";
                return false;
            }
            o.output = v;
        }
        else if (a == "--simd")
        {
            if (! value (v))
                return false;
            // Only the name is checked here; whether the processor has those instructions is
            // tested later, when rendering.
            if (v != "sse2" && v != "avx2" && v != "avx512")
            {
                error = "unknown SIMD path '" + v + "' (use sse2, avx2 or avx512)";
                return false;
            }
            o.simd = v;
        }
        else if (a == "--format")
        {
            if (! value (v))
                return false;
            if (v == "pcm16")
                o.format = SampleFormat::pcm16;
            else if (v == "pcm24")
                o.format = SampleFormat::pcm24;
            else if (v == "float32")
                o.format = SampleFormat::float32;
            else
            {
                error = "unknown format '" + v + "' (use pcm16, pcm24 or float32)";
                return false;
            }
        }
        else if (a == "-r" || a == "--rate")
        {
            if (! value (v))
                return false;
            // The rate is parsed as a double so "48000.0" is accepted, but it must then be whole
            // and in the list: "48000.5" fails the floor test, and "1e7" is within the parse range
            // but not listed.
            double rate = 0;
            static const int supported[] = {22050, 44100, 48000, 88200, 96000, 176400, 192000};
            bool ok = parseDouble (v, 1, 1e7, rate);
            ok = ok && rate == std::floor (rate);
            bool isSupported = false;
            for (int s : supported)
                isSupported = isSupported || (ok && (int) rate == s);
            if (! isSupported)
            {
                error = "unsupported rate '" + v +
                        "': the instrument supports 22050, 44100, 48000, 88200, 96000, 176400 and 192000 Hz";
                return false;
            }
            o.rate = (int) rate;
        }
        else if (a == "-b" || a == "--block")
        {
            if (! value (v))
                return false;
            // On a bad value parseInt leaves o.block unchanged, and the parse fails here anyway.
            if (! parseInt (v, 1, 8192, o.block))
            {
                error = "bad block size '" + v + "' (1..8192)";
                return false;
            }
        }
        else if (a == "-c" || a == "--channels")
        {
            if (! value (v))
                return false;
            if (! parseInt (v, 1, 64, o.channels))
            {
                error = "bad channel count '" + v + "' (1..64)";
                return false;
            }
        }
        else if (a == "-t" || a == "--transpose")
        {
            if (! value (v))
                return false;
            if (! parseInt (v, -127, 127, o.transpose))
            {
                error = "bad transposition '" + v + "' (-127..127)";
                return false;
            }
        }
        else if (a == "-s" || a == "--set")
        {
            if (! value (v))
                return false;
            std::string key, val;
            if (! splitAssignment (v, key, val))
            {
                error = "bad --set '" + v + "' (use NAME=VALUE)";
                return false;
            }
            // Every --set is kept in order, duplicates included. The value text is not checked
            // here because its meaning depends on the parameter, which exists only once the
            // instrument is built.
            o.sets.emplace_back (key, val);
        }
        else if (a == "--pref")
        {
            if (! value (v))
                return false;
            std::string key, val;
            int number = 0;
            if (! splitAssignment (v, key, val))
            {
                error = "bad --pref '" + v + "' (use KEY=VALUE)";
                return false;
            }
            // The value must be a whole number within int's range; the key itself is checked only
            // when it is applied.
            if (! parseInt (val, -2147483647LL - 1, 2147483647LL, number))
            {
                error = "bad value for preference " + key + ": '" + val + "' is not an integer";
                return false;
            }
            o.prefs.emplace_back (key, number);
        }
        else if (a == "-p" || a == "--preset")
        {
            if (! value (v))
                return false;
            o.preset = v;
        }
        else if (a == "--state")
        {
            if (! value (v))
                return false;
            o.stateFile = v;
        }
        else if (a == "--save-state")
        {
            if (! value (v))
                return false;
            o.saveStateFile = v;
        }
        else if (a == "--tail")
        {
            if (! value (v))
                return false;
            if (! parseDouble (v, 0.0, 600.0, o.tailSeconds))
            {
                error = "bad tail '" + v + "' (0..600 seconds)";
                return false;
            }
        }
        else if (a == "--trace")
        {
            if (! value (v))
                return false;
            o.traceFile = v;
        }
        else if (a.size() > 1 && a[0] == '-' && a != "-")
        {
            error = "unknown option " + a;
            return false;
        }
        else
        {
            // Only one input is accepted; a second word that is not an option is an error rather
            // than replacing the first.
            if (inputSeen)
            {
                error = "more than one input file given";
                return false;
            }
            o.input = args[i];
            inputSeen = true;
        }
    }
    // The default is derived after every argument has been read, so -o wins wherever it appears on
    // the line.
    if (o.output.empty())
        o.output = defaultOutputName (o.input);
    return true;
}

} // namespace tovalin
