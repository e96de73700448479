#!/usr/bin/python3
"""The plug-in in Ardour 7, headless, in each format: a session made with ardour7-lua
(a MIDI track with the instrument, fed by a Lua note generator), the sound changed
before the session is saved, then exported by ardour7-export, which loads the session
in a fresh process and so re-creates the instrument from the state Ardour saved.

Checks per format: every note sounds at its pitch, and the export sounds with the
changed setting: aligned with the offline renderer's rendering of the same notes with
that setting, it differs only far below the sound; without the setting, clearly.

Debian's Ardour 7.3 crashes or hangs now and then in these tools, whatever the plug-in
(its own synthesizer too): every step runs under a time limit and is retried up to
three times from a pristine copy; the attempt that succeeded is printed.

usage: ardour-test.py <tovalin-render> <libTovalin.so> <Tovalin.vst3> <Tovalin.lv2> <LV2 URI>
Exit 77 (skipped) when Ardour is missing outside CI; under CI=true a failure.
"""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 44100
SUPERCLOCK = 282240000  # Ardour's superclock ticks per second
# (seconds, MIDI note, velocity): single notes on channel 1, each released after 0.6 s.
NOTES = [(0.5, 64, 100), (1.5, 57, 100), (2.5, 69, 110), (3.5, 52, 100)]
NOTE_LENGTH = 0.6
SESSION_SECONDS = 5.5
WRITTEN_OCTAVE = 12  # the instrument sounds an octave below the written note
ARDOUR_LIB = "/usr/lib/ardour7"
ATTEMPTS = 3

NOTE_GENERATOR = """ardour {
    ["type"]    = "dsp",
    name        = "Tovalin Test Notes",
    category    = "Utility",
    license     = "MIT",
    author      = "Tovalin tests",
    description = [[Plays the test notes at fixed session positions.]]
}

function dsp_ioconfig ()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

local events = { %s }

function dsp_run (_, _, n_samples)
    if not Session:transport_rolling () then return end
    local start = Session:transport_sample ()
    local cnt = 1
    for _, e in ipairs (events) do
        local t = e[1] - start
        if t >= 0 and t < n_samples then
            midiout[cnt] = { time = t + 1, data = { e[2], e[3], e[4] } }
            cnt = cnt + 1
        end
    end
end
"""

SESSION_SCRIPT = """
local s = create_session ("%(dir)s", "tovalin", %(rate)d)
assert (s, "no session")
local pi = ARDOUR.LuaAPI.new_plugin_info ("%(id)s", ARDOUR.PluginType.%(type)s)
assert (not pi:isnil (), "plug-in not found")
local tl = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
    ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, pi, nil, nil, 1, "Guitar",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front ()
local proc = track:nth_plugin (0)
assert (not proc:isnil (), "plug-in not found: no instrument on the track")
local plug = proc:to_insert ():plugin (0)
%(change)s
local notes = ARDOUR.LuaAPI.new_luaproc (Session, "Tovalin Test Notes")
assert (not notes:isnil (), "no note generator")
assert (track:add_processor_by_index (notes, 0, nil, true) == 0, "the note generator was not added")
Session:save_state ("", false, false, false, false, false)
print ("session saved")
"""

# A host parameter set by its name (VST 2.4 and VST3 show our parameters as Ardour's).
SET_PARAMETER = """
local found = false
for i = 0, plug:parameter_count () - 1 do
  if plug:parameter_label (i) == "%(name)s" then
    assert (ARDOUR.LuaAPI.set_processor_param (proc, i, %(value)s), "could not set %(name)s")
    found = true
  end
end
assert (found, "no parameter %(name)s")
print ("set %(name)s")
"""

# A program, as the LV2 preset JUCE describes it (LV2 parameters are properties, which
# Ardour's Lua cannot set).
LOAD_PRESET = """
local preset = plug:preset_by_label ("%(name)s")
assert (preset, "no preset %(name)s")
assert (plug:load_preset (preset), "preset %(name)s not loaded")
print ("loaded %(name)s")
"""


def skip_or_fail(message):
    print(message)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def read_wav(path):
    with wave.open(path, "rb") as w:
        channels, width, frames = w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(frames)
        rate = w.getframerate()
    if width == 4:
        data = array.array("f", raw)
        if max((abs(v) for v in data), default=0.0) > 1e3:  # 32-bit integers, not floats
            data = array.array("f", (v / 2147483648.0 for v in array.array("i", raw)))
    elif width == 3:
        data = array.array("f", (int.from_bytes(raw[i:i + 3], "little", signed=True) / 8388608.0
                                 for i in range(0, len(raw), 3)))
    else:
        data = array.array("f", (v / 32768.0 for v in array.array("h", raw)))
    return rate, [data[i] for i in range(0, len(data), channels)]


def read_float_wav(path):
    """ardour7-export -b float writes IEEE floats (format tag 3), which Python's wave
    module refuses: the data chunk is read directly."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, channels, rate, data = 12, 1, RATE, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], int.from_bytes(blob[pos + 4:pos + 8], "little")
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            channels = int.from_bytes(body[2:4], "little")
            rate = int.from_bytes(body[4:8], "little")
        elif tag == b"data":
            data = array.array("f", body[:len(body) // 4 * 4])
        pos += 8 + size + (size & 1)
    return rate, [data[i] for i in range(0, len(data), channels)]


def pitch_of(x, rate):
    """Fundamental by the normalised difference function (YIN) over 60..1200 Hz."""
    n = len(x) // 2
    lo, hi = int(rate / 1200), int(rate / 60)
    d = [0.0] * (hi + 2)
    for lag in range(1, hi + 2):
        d[lag] = sum((a - b) * (a - b) for a, b in zip(x[:n], x[lag:lag + n]))
    cmnd = [1.0] * (hi + 2)
    running = 0.0
    for lag in range(1, hi + 2):
        running += d[lag]
        cmnd[lag] = d[lag] * lag / running if running > 0 else 1.0
    best = next((lag for lag in range(lo, hi)
                 if cmnd[lag] < 0.15 and cmnd[lag] <= cmnd[lag - 1] and cmnd[lag] <= cmnd[lag + 1]), None)
    if best is None:
        best = min(range(lo, hi), key=lambda l: cmnd[l])
    a, b, c = cmnd[best - 1], cmnd[best], cmnd[best + 1]
    denom = a - 2 * b + c
    return rate / (best + (0.5 * (a - c) / denom if denom != 0 else 0.0))


def residual_db(x, reference):
    """How far x is from reference, in dB of the reference's energy, at the best
    alignment near their first sounds (hosts place the plug-in's latency differently)."""
    def first_sound(y):
        peak = max(abs(v) for v in y)
        return next(i for i, v in enumerate(y) if abs(v) > peak * 1e-3)
    base = first_sound(x) - first_sound(reference)
    span = range(int(0.4 * RATE), int(4.4 * RATE))
    energy = sum(reference[i] * reference[i] for i in span)
    best = None
    for lag in range(base - 16, base + 17):
        error = sum((x[i + lag] - reference[i]) ** 2 for i in span if 0 <= i + lag < len(x))
        best = error if best is None else min(best, error)
    return 10 * math.log10(max(best, 1e-30) / energy)


def write_midi(path):
    """A type-0 standard MIDI file of the test notes (480 ticks per beat at 120 bpm)."""
    ticks = lambda seconds: int(round(seconds * 960))
    events = []
    for (t, note, velocity) in NOTES:
        events.append((ticks(t), bytes([0x90, note, velocity])))
        events.append((ticks(t + NOTE_LENGTH), bytes([0x80, note, 0])))
    events.sort(key=lambda e: e[0])

    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.insert(0, (n & 0x7F) | 0x80)
            n >>= 7
        return bytes(out)

    track, now = bytearray(), 0
    track += vlq(0) + bytes([0xFF, 0x51, 0x03]) + (500000).to_bytes(3, "big")
    for when, message in events:
        track += vlq(when - now) + message
        now = when
    track += vlq(0) + bytes([0xFF, 0x2F, 0x00])
    with open(path, "wb") as f:
        f.write(b"MThd" + (6).to_bytes(4, "big") + (0).to_bytes(2, "big") + (1).to_bytes(2, "big") +
                (480).to_bytes(2, "big"))
        f.write(b"MTrk" + len(track).to_bytes(4, "big") + bytes(track))


def add_session_range(session_file):
    """Ardour 7.3's Lua cannot set the session range: it is written into the file."""
    with open(session_file) as f:
        text = f.read()
    location = ('<Locations>\n    <Location id="9999" name="session" start="a0" end="a%d" '
                'flags="IsSessionRange" locked="0" timestamp="0" cue="0"/>\n  </Locations>'
                % int(SESSION_SECONDS * SUPERCLOCK))
    if "<Locations/>" in text:
        text = text.replace("<Locations/>", location, 1)
    else:
        text = text.replace("<Locations>", location.replace("\n  </Locations>", ""), 1)
    with open(session_file, "w") as f:
        f.write(text)


def run_with_retries(what, command, env, pristine=None, target=None, timeout=120):
    """Runs command up to ATTEMPTS times (restoring target from pristine before each
    retry); stops at once on a Lua assertion. Returns (ok, attempt, output)."""
    output = ""
    for attempt in range(1, ATTEMPTS + 1):
        if pristine is not None and attempt > 1:
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(pristine, target, symlinks=True)
        try:
            p = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
            output = p.stdout + p.stderr
            if p.returncode == 0 and "Error:" not in output:
                return True, attempt, output
            if "assertion" in output or "not found" in output:
                return False, attempt, output
            reason = "status %d" % p.returncode
        except subprocess.TimeoutExpired as e:
            output = (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
            reason = "timed out after %d s" % timeout
        print("        %s: attempt %d failed (%s)" % (what, attempt, reason))
    return False, ATTEMPTS, output


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        return 2
    render, vst2, vst3, lv2, uri = sys.argv[1:6]
    render, vst2, vst3, lv2 = (os.path.realpath(p) for p in (render, vst2, vst3, lv2))
    for tool in ("ardour7-lua", "ardour7-export"):
        if shutil.which(tool) is None:
            skip_or_fail("missing %s (bash scripts/setup installs Ardour)" % tool)
    for scanner in ("ardour-vst-scanner", "ardour-vst3-scanner"):
        if not os.path.exists(os.path.join(ARDOUR_LIB, scanner)):
            skip_or_fail("missing %s" % scanner)

    work = tempfile.mkdtemp(prefix="tovalin-ardour-")
    failures = 0

    def check(ok, what):
        nonlocal failures
        print(("  ok   " if ok else "FAILED ") + what)
        sys.stdout.flush()
        if not ok:
            failures += 1

    try:
        # The offline renderer's references: the same notes with and without the change.
        midi = os.path.join(work, "notes.mid")
        write_midi(midi)

        def reference(name, options):
            out = os.path.join(work, name + ".wav")
            subprocess.run([render, "-q", "--format", "float32", "--tail", "1.5", "-o", out] + options + [midi],
                           check=True, env=dict(os.environ, HOME=os.path.join(work, "render-home")),
                           capture_output=True)
            return read_float_wav(out)[1]

        lv2_preset = "Heavy"
        references = {
            "plain": reference("plain", []),
            "steel": reference("steel", ["-s", "String type=Steel"]),
            "preset": reference("preset", ["-p", lv2_preset]),
        }

        formats = [
            ("VST", "LXVST", "Tovalin", vst2, "steel", SET_PARAMETER % {"name": "String type", "value": "1.0"}),
            ("VST3", "VST3", "Tovalin", vst3, "steel", SET_PARAMETER % {"name": "String type", "value": "1.0"}),
            ("LV2", "LV2", uri, lv2, "preset", LOAD_PRESET % {"name": lv2_preset}),
        ]
        for name, ptype, pid, path, changed, change in formats:
            print("%s in Ardour:" % name)
            home = os.path.join(work, name, "home")
            scripts = os.path.join(work, name, "config", "ardour7", "scripts")
            os.makedirs(scripts)
            os.makedirs(home)
            events = []
            for (t, note, velocity) in NOTES:
                events.append("{ %d, 0x90, %d, %d }" % (int(t * RATE), note, velocity))
                events.append("{ %d, 0x80, %d, 0 }" % (int((t + NOTE_LENGTH) * RATE), note))
            with open(os.path.join(scripts, "tovalin_test_notes.lua"), "w") as f:
                f.write(NOTE_GENERATOR % ", ".join(events))
            plugins = os.path.join(work, name, "plugins")
            os.makedirs(plugins)
            os.symlink(path, os.path.join(plugins, os.path.basename(path)))
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(work, name, "config"),
                       XDG_CACHE_HOME=os.path.join(work, name, "cache"), LV2_PATH="/usr/lib/lv2",
                       VST3_PATH="", LXVST_PATH="", VST_PATH="")
            env["LD_LIBRARY_PATH"] = ARDOUR_LIB + ":" + os.environ.get("LD_LIBRARY_PATH", "")
            if name == "LV2":
                env["LV2_PATH"] = plugins + ":/usr/lib/lv2"
            else:
                env["VST3_PATH" if name == "VST3" else "LXVST_PATH"] = plugins
                # Ardour's headless tools load these formats only from its scan cache.
                scanner = os.path.join(ARDOUR_LIB, "ardour-vst3-scanner" if name == "VST3" else "ardour-vst-scanner")
                ok, attempt, out = run_with_retries("scan", [scanner, "-f", os.path.join(plugins, os.path.basename(path))],
                                                    env, timeout=60)
                check(ok, "%s: Ardour's scanner loads the plug-in (attempt %d)" % (name, attempt))
                if not ok:
                    print(out[-2000:])
                    continue

            session = os.path.join(work, name, "session")
            script = os.path.join(work, name, "make.lua")
            with open(script, "w") as f:
                f.write(SESSION_SCRIPT % {"dir": session, "rate": RATE, "id": pid, "type": ptype, "change": change})
            ok = False
            for attempt in range(1, ATTEMPTS + 1):
                shutil.rmtree(session, ignore_errors=True)
                good, _, out = run_with_retries("session", ["ardour7-lua", script], env, timeout=120)
                good = good and "session saved" in out
                if good or "assert" in out or "not found" in out:
                    ok = good
                    break
            check(ok, "%s: a session with the instrument on a MIDI track, the sound changed (attempt %d)"
                  % (name, attempt))
            if not ok:
                print(out[-3000:])
                continue
            add_session_range(os.path.join(session, "tovalin.ardour"))
            pristine = session + ".pristine"
            shutil.copytree(session, pristine, symlinks=True)
            exported = os.path.join(work, name, "export.wav")
            ok, attempt, out = run_with_retries("export", ["ardour7-export", "-b", "float", "-o", exported, session,
                                                           "tovalin"], env, pristine, session, timeout=120)
            ok = ok and os.path.exists(exported)
            check(ok, "%s: exported by ardour7-export (attempt %d)" % (name, attempt))
            if not ok:
                print(out[-3000:])
                continue
            rate, x = read_float_wav(exported)
            peak = max((abs(v) for v in x), default=0.0)
            check(rate == RATE and peak > 1e-3 and all(math.isfinite(v) for v in x),
                  "%s: %d samples at %d Hz, peak %.3f" % (name, len(x), rate, peak))
            for (t, note, _) in NOTES:
                start = int((t + 0.1) * RATE)
                f0 = pitch_of(x[start:start + 4096], RATE)
                target = 440.0 * 2 ** ((note - WRITTEN_OCTAVE - 69) / 12)
                cents = 1200 * math.log2(f0 / target) if f0 > 0 else 9999
                check(abs(cents) < 10, "%s: note %d at %.1f s: %.2f Hz, %+.1f cents" % (name, note, t, f0, cents))
            # The engine is deterministic: the export and the renderer differ only where
            # their blocks cut the engine's chunks differently, far below the sound.
            near, far = residual_db(x, references[changed]), residual_db(x, references["plain"])
            check(near < -40.0 and far > near + 20.0,
                  "%s: the export sounds with the change: it differs from the renderer's with it by %.1f dB, "
                  "without it by %.1f dB" % (name, near, far))
        print("Ardour: all checks passed" if failures == 0 else "Ardour: %d checks FAILED" % failures)
        return 0 if failures == 0 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
