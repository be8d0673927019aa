"""The match benchmark's perturbed and real-instrument targets, its measure
of a real target's answer, and the summary of a set.

  match_sets.py noisy IN.wav OUT.wav SEED
      IN with white noise 40 dB under the held tone's RMS (its first second).
  match_sets.py midi PROGRAM NOTE OUT.mid
      one General MIDI note, held 1.0 s then released for 0.5 s.
  match_sets.py measure TARGET.wav LISTEN.wav RESULT.json BUILTINS MIDI
      TARGET at the chip's rate; LISTEN, match's listening file (the target,
      then each candidate aligned on it); BUILTINS, the prefix of the built-in
      instruments' renders on the candidate's note (BUILTINS_cand_II.wav) and
      on the true note (BUILTINS_true_II.wav). Prints one JSON line: the
      spectral distance of the top candidate and of the best built-in, their
      ratio and match's pitch error in cents; "top" is null when match found
      no candidate.
  match_sets.py summary DIR KIND
      the set's figures from DIR/times.txt, DIR/rates.txt and DIR/outcomes.txt
      (KIND "recovery": one "recovered" or "not" a line; KIND "real": the
      measure's JSON lines).
"""
import json
import math
import statistics
import struct
import sys
import wave

import numpy as np

FRAME_SIZES = (256, 1024, 4096)
FLOOR_DB = -80.0  # below each signal's loudest bin: quantisation and silence alike
NOISE_DB = -40.0
GOAL_RATIO = 0.8
GOAL_CENTS = 50.0


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit")
        channels = w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
        return data.reshape(-1, channels).mean(axis=1), w.getframerate()


def write_wav(path, samples, rate):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.clip(np.rint(samples), -32768, 32767).astype("<i2").tobytes())


def noisy(source, target, seed):
    samples, rate = read_wav(source)
    rms = math.sqrt(np.mean(samples[:rate] ** 2))
    noise = np.random.default_rng(int(seed)).standard_normal(len(samples))
    write_wav(target, samples + noise * rms * 10 ** (NOISE_DB / 20), rate)


def midi(program, note, path):
    # One track at 480 ticks a beat and 120 beats a minute: 960 ticks a second.
    def delta(ticks):
        out = [ticks & 0x7F]
        ticks >>= 7
        while ticks:
            out.insert(0, 0x80 | (ticks & 0x7F))
            ticks >>= 7
        return bytes(out)

    program, note = int(program), int(note)
    events = (delta(0) + bytes([0xFF, 0x51, 3, 0x07, 0xA1, 0x20]) + delta(0) + bytes([0xC0, program]) +
              delta(0) + bytes([0x90, note, 100]) + delta(960) + bytes([0x80, note, 64]) +
              delta(480) + bytes([0xFF, 0x2F, 0]))
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)


def onset(samples):
    peak = np.max(np.abs(samples))
    return int(np.argmax(np.abs(samples) >= peak / 100)) if peak > 0 else 0


def log_spectra(samples, size):
    hop = size // 4
    window = np.hanning(size)
    starts = range(0, len(samples) - size + 1, hop)
    frames = np.array([samples[s:s + size] * window for s in starts])
    magnitude = np.abs(np.fft.rfft(frames, axis=1))
    floor = max(np.max(magnitude), 1e-9) * 10 ** (FLOOR_DB / 20)
    return 20 * np.log10(magnitude + floor)


def spectral_distance(target, other):
    """Mean absolute log-magnitude difference in dB, level removed, summed over the frame sizes."""
    other = np.concatenate([other, np.zeros(max(0, len(target) - len(other)))])[:len(target)]
    total = 0.0
    for size in FRAME_SIZES:
        difference = log_spectra(target, size) - log_spectra(other, size)
        total += float(np.mean(np.abs(difference - np.median(difference))))
    return total


def aligned(samples, at):
    """`samples` shifted so that its onset falls at `at`."""
    shift = at - onset(samples)
    return np.concatenate([np.zeros(shift), samples]) if shift >= 0 else samples[-shift:]


def measure(target_path, listen_path, result_path, builtins, true_midi):
    target, _ = read_wav(target_path)
    listen, _ = read_wav(listen_path)
    result = json.load(open(result_path))
    if not result["candidates"]:
        print(json.dumps({"top": None}))
        return
    parts = 1 + len(result["candidates"])
    spacing = len(listen) // parts
    top = spectral_distance(target, listen[spacing:spacing + len(target)])
    at = onset(target)
    best, best_name = math.inf, ""
    for where in ("cand", "true"):
        for instrument in range(1, 16):
            samples, _ = read_wav(f"{builtins}_{where}_{instrument:02d}.wav")
            distance = spectral_distance(target, aligned(samples, at))
            if distance < best:
                best, best_name = distance, f"{instrument}@{where}"
    true_hz = 440 * 2 ** ((int(true_midi) - 69) / 12)
    cents = 1200 * math.log2(result["pitch_hz"] / true_hz) if result["pitch_hz"] > 0 else math.inf
    print(json.dumps({"top": round(top, 3), "builtin": round(best, 3), "builtin_is": best_name,
                      "ratio": round(top / best, 3), "cents": round(cents, 1)}))


def summary(folder, kind):
    times = sorted(float(x) for x in open(f"{folder}/times.txt"))
    rates = [float(x) for x in open(f"{folder}/rates.txt")]
    outcomes = [line.strip() for line in open(f"{folder}/outcomes.txt") if line.strip()]
    count = len(outcomes)
    if kind == "recovery":
        recovered = outcomes.count("recovered")
        print(f"  recovered {recovered} of {count} ({100 * recovered / max(count, 1):.0f} %)")
    else:
        measures = [m for m in (json.loads(line) for line in outcomes if line.startswith("{")) if m["top"] is not None]
        ratios = [m["ratio"] for m in measures]
        cents = [abs(m["cents"]) for m in measures]
        met = sum(1 for m in measures if m["ratio"] <= GOAL_RATIO and abs(m["cents"]) <= GOAL_CENTS)
        print(f"  no candidate found: {count - len(measures)} of {count}")
        if measures:
            print(f"  spectral distance top / best built-in: median {statistics.median(ratios):.2f}, "
                  f"best {min(ratios):.2f}, worst {max(ratios):.2f}")
            print(f"  pitch error: median {statistics.median(cents):.1f} cents, worst {max(cents):.1f}")
        print(f"  goal (ratio <= {GOAL_RATIO} and pitch within {GOAL_CENTS:.0f} cents): "
              f"{met} of {count} ({100 * met / max(count, 1):.0f} %)")
    if times:
        p90 = times[min(len(times) - 1, int(0.9 * len(times)))]
        print(f"  time per target: median {statistics.median(times):.1f} s, 90th percentile {p90:.1f} s")
    if rates:
        print(f"  renders per second: median {statistics.median(rates):.0f}")


COMMANDS = {"noisy": (noisy, 3), "midi": (midi, 3), "measure": (measure, 5), "summary": (summary, 2)}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS or len(sys.argv) - 2 != COMMANDS[sys.argv[1]][1]:
        sys.exit(__doc__)
    COMMANDS[sys.argv[1]][0](*sys.argv[2:])
