// Every text the user sees, once, in UTF-8. The console prints them as they
// are; the Windows program converts them to UTF-16 for display.
#ifndef VANTOR_TEXTS_H
#define VANTOR_TEXTS_H

// tone_sweep_run shows this as a Warning when counter_frequency fails, and the run stops before
// the chip is made or the progress view opened.
constexpr char TEXT_NO_COUNTER[] =
    "時間の計測ができません（高分解能パフォーマンスカウンタがサポートされていません）";
// Shown with SweepMessage::Ended once write_whole_file returns an empty string.
constexpr char TEXT_ENDED[] = "終了しました : ended";
// Shown with SweepMessage::Stopped when g_cancel is found set at a UI tick; in that case no file
// is written.
constexpr char TEXT_STOPPED[] = "中止しました";
// write_whole_file returns this both when ReplacingFile cannot create the file and when it cannot
// commit it into place; tone_sweep_run shows it as an Error.
constexpr char TEXT_CANNOT_CREATE[] = "ファイルを作成できませんでした";
// Returned by write_whole_file when either the write or the close fails.
constexpr char TEXT_CANNOT_WRITE[] = "ファイルを書き込めませんでした";
// Shown as an Error when create_chip returns null; the run ends before the progress view opens or
// g_busy is set.
constexpr char TEXT_NO_MEMORY[] = "メモリを確保できませんでした";
// A byte count goes between this text and the next, which together name the 32-bit size limit of a
// RIFF file: 2^32 bytes is 4 GiB.
constexpr char TEXT_SWEEP_TOO_LARGE_BEFORE[] = "the sweep would make a file of ";
constexpr char TEXT_SWEEP_TOO_LARGE_AFTER[] =
    " bytes or more, beyond the 4 GiB a WAV file can hold: vary fewer values or give fewer --samples";
// progress_text puts the whole seconds, truncated, between this and TEXT_REMAINING_AFTER with no
// spaces added; an estimate of 12.9 is shown as 12.
constexpr char TEXT_REMAINING_BEFORE[] = "残り時間約";
constexpr char TEXT_REMAINING_AFTER[] = "秒";
constexpr char TEXT_REGISTRY_KEY[] =
    "アプリケーション ウィザードで生成されたローカル アプリケーション";

// The Linux console program.
constexpr char TEXT_CONSOLE_NAME[] = "ym2413-vantor";
constexpr char TEXT_CONSOLE_USAGE[] = "Usage: ";
constexpr char TEXT_CONSOLE_HELP_OPTIONS[] = "--help | --version";
// Its figures agree with sweep_job.h: 16,384 × 828 = 13,565,952 samples at 49,716 Hz, about 273
// seconds of sound. Exit status 130 is 128 + 2, the number of SIGINT, which Ctrl-C sends.
constexpr char TEXT_CONSOLE_ABOUT[] =
    "Renders the YM2413 tone sweep into \"ym2413_tone.wav\" in the current directory:\n"
    "16,384 settings of the user voice (modulator multiple, total level, feedback\n"
    "and half-wave) on one held note, 828 samples each, as 16-bit mono PCM at\n"
    "49,716 Hz. Progress goes to standard error. Ctrl-C (or SIGTERM, SIGHUP or\n"
    "SIGQUIT), or q or Esc typed on the terminal, stops the run; an existing file\n"
    "then stays as it was.\n"
    "\n"
    "Exit status: 0 file written, 1 error, 2 bad usage, 130 stopped (128 + the\n"
    "signal for SIGTERM, SIGHUP and SIGQUIT).\n";
// Options in brackets may be left out, and the dots after --vary mean it may be repeated.
constexpr char TEXT_CONSOLE_SWEEP_OPTIONS[] =
    "[--vary FIELD=VALUES]... [--voice B0 ... B7] [--note NOTE] [--samples N]\n"
    "                      [--key held|each] [--hold N] [--cues] [-o FILE]";
// The default voice, 20 21 00 00 F0 F0 00 0F, is exactly what sweep_step_program writes to
// registers 00-07 at step 0, and 277@4 is the note it keys on.
constexpr char TEXT_CONSOLE_SWEEP_HELP[] =
    "Options describe any other sweep, written to \"ym2413_sweep.wav\" (or -o FILE)\n"
    "with its description beside it as FILE.json:\n"
    "  --vary FIELD=VALUES  vary a field; the first given varies fastest. VALUES:\n"
    "                       0-15, 0,4,8 or 0-63/4; notes as A4, C#3, 277@4 (F-number\n"
    "                       and block) or C2-C7 (by semitone)\n"
    "  --voice B0 ... B7    the user voice, registers 00-07 in hex\n"
    "                       (default 20 21 00 00 F0 F0 00 0F)\n"
    "  --note NOTE          the note (default 277@4)\n"
    "  --samples N          samples per step (default 828)\n"
    "  --key held|each      held: one chip, the note keyed on once (default);\n"
    "                       each: every step on a new chip, keyed on for --hold N\n"
    "                       samples (default half the step), then off\n"
    "  --cues               a cue point with a label for every step\n"
    "  -o FILE              the file to write\n";
constexpr char TEXT_CONSOLE_FIELDS[] = "Fields:";
constexpr char TEXT_CONSOLE_COMMANDS[] = "Commands:";
constexpr char TEXT_CONSOLE_UNKNOWN_OPTION[] = "unknown option";
constexpr char TEXT_CONSOLE_UNKNOWN_COMMAND[] = "unknown command";
// The command named here is spelled as in TEXT_CONSOLE_NAME.
constexpr char TEXT_CONSOLE_TRY_HELP[] = "Try 'ym2413-vantor --help'.";
constexpr char TEXT_CONSOLE_EXPECTED[] = "expected";
constexpr char TEXT_CONSOLE_NUMBER_UP_TO[] = "must be a whole number from 0 to";

// Step lookup and the timbre atlas.
constexpr char TEXT_STEP_SUMMARY[] = "where step J lies in the file, its settings and registers";
constexpr char TEXT_FIND_SUMMARY[] = "the step with these modulator settings, shown as by step";
constexpr char TEXT_ATLAS_SUMMARY[] = "the timbre atlas, ym2413_atlas.html and .png, beside the file";
constexpr char TEXT_ATLAS_CANNOT_READ[] = ": cannot be read";
// 27,131,948 bytes is WAV_IMAGE_BYTES: the 44-byte header plus 13,565,952 two-byte samples,
// 27,131,904 bytes.
constexpr char TEXT_ATLAS_NOT_A_SWEEP[] =
    " is not a YM2413 Vantor sweep file (27,131,948 bytes: 16-bit mono PCM at 49,716 Hz,\n"
    "16,384 steps of 828 samples); it is left as it is and no atlas is written";
// Unlike TEXT_ATLAS_NOT_A_SWEEP, this text and TEXT_STEP_NOT_DESCRIBED report a file that differs
// from its own description rather than from the fixed sweep size.
constexpr char TEXT_ATLAS_NOT_DESCRIBED[] =
    " is not the sweep its description tells of (its size or header differ); it is left as it is\n"
    "and no atlas is written";
constexpr char TEXT_STEP_NOT_DESCRIBED[] =
    " is not the sweep its description tells of (its size or header differ), so its steps cannot be told";
// Ends mid-sentence, so what the sweep varies follows it.
constexpr char TEXT_ATLAS_FIELDS[] = "an atlas shows sweeps of one to four varied fields; this one varies ";
constexpr char TEXT_ATLAS_WROTE[] = "wrote";

// The voice lab: a voice played in a phrase, and its exports.
constexpr char LAB_PAGE_NAME[] = "ym2413_lab.html";
// The page named here is the same file as LAB_PAGE_NAME.
constexpr char TEXT_LAB_SUMMARY[] = "the voice lab alone, ym2413_lab.html, in the current directory";
constexpr char TEXT_LAB_ABOUT[] =
    "Writes the voice lab, a page that plays a user voice on the chip in the\n"
    "browser, as ym2413_lab.html in the current directory.\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be written, 2 bad usage.\n";
// The eight byte arguments B0-B7 are registers 0x00-0x07, the same eight that sweep_step_program
// fills at each step.
constexpr char TEXT_VOICE_SUMMARY[] = "a voice (bytes, .fui, .dmp, bank) as WAV, VGM, .fui or into a bank; else its fields";
constexpr char TEXT_VOICE_ARGUMENTS[] =
    "B0 B1 B2 B3 B4 B5 B6 B7 [--notes LIST] [--wav FILE] [--vgm FILE] [--rate HZ]\n"
    "                      [--tone-set N] [--fui FILE] [--name NAME] [--bank FILE.json]";
// The voice's other source, in place of the bytes.
constexpr char TEXT_VOICE_FILE_ARGUMENTS[] = "FILE.fui|FILE.dmp|FILE.json#NAME [the same options]";
// Each note takes 9,922 + 1,103 = 11,025 ticks, a quarter second at 44,100 Hz, and a release of
// 44,100 ticks is one second. The four-times clamp it cites is sweep_scale_sample.
constexpr char TEXT_VOICE_ABOUT[] =
    "Plays the user voice B0-B7 (registers 0x00-0x07, two hex digits each as `step`\n"
    "prints them, 0x allowed) in a phrase on the chip and writes the phrase as a WAV\n"
    "file, a VGM file or both. Without --wav and --vgm it prints the voice's fields\n"
    "and the voice as hex bytes, a C array and assembler db lines.\n"
    "\n"
    "  --notes LIST  notes separated by commas (C4, F#3, Bb5, or F-number@block as\n"
    "                277@4) played in turn on channel 0, each keyed on for 9,922\n"
    "                ticks of 44,100 Hz and off for 1,103, then 44,100 ticks of\n"
    "                release. Without it the phrase is C4 D4 E4 F4 G4 A4 B4 C5 so,\n"
    "                then C4 E4 G4 together for 44,100 ticks, then 44,100 of release.\n"
    "  --wav FILE    the phrase as 16-bit mono PCM at 49,716 Hz, the chip's output\n"
    "                times four, clamped, as in the sweep\n"
    "  --vgm FILE    the phrase as a VGM 1.51 file, its title \"YM2413 voice\" and the\n"
    "                bytes\n"
    "  --rate HZ     the WAV's rate: 49716 (the chip's own, the default), 48000 or\n"
    "                44100, through the chip's rate converter\n"
    "  --tone-set N  the built-in voices the chip holds while it plays: 0 the\n"
    "                YM2413's (the default), 1 or 2. A VGM file cannot select one,\n"
    "                so its notes say which was used.\n"
    "  --fui FILE    the voice as a Furnace instrument (.fui, OPLL), named by\n"
    "                --name; a built-in instrument read from a file stays one\n"
    "  --bank FILE.json  adds the voice to the voice bank, as --name NAME; a bank\n"
    "                that does not exist is made\n"
    "\n"
    "In place of the bytes, a voice may be read from a Furnace instrument (.fui), a\n"
    "DefleMask preset (.dmp, version 11, for the SMS or NES with the YM2413) or a\n"
    "voice bank (FILE.json#NAME). What the file holds that the voice does not keep\n"
    "is said in lines that start with \"note:\".\n"
    "\n"
    "The files are written under temporary names and replace their targets only\n"
    "when all of them are complete.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad usage.\n";
// Here and below, a text ending in a colon, "got" or "not" reads as a lead-in to the offending
// value.
constexpr char TEXT_VOICE_BYTE_COUNT[] = "expected 8 voice bytes B0 ... B7, got";
constexpr char TEXT_VOICE_BAD_BYTE[] = "must be two hex digits (00-FF, 0x allowed), not";
constexpr char TEXT_VOICE_BAD_NOTE[] = "--notes: not a note (C4, F#3, Bb5 or 277@4):";
constexpr char TEXT_VOICE_NO_VALUE[] = "expected a value after";
constexpr char TEXT_VOICE_TWICE[] = "given twice:";
constexpr char TEXT_VOICE_SAME_FILE[] = "name the same file";
constexpr char TEXT_VOICE_NOT_A_SOURCE[] =
    "not eight voice bytes B0 ... B7, nor a voice file (FILE.fui, FILE.dmp or FILE.json#NAME):";
// The three accepted rates are those TEXT_VOICE_ABOUT lists; 49,716 is also the sweep's own rate.
constexpr char TEXT_VOICE_BAD_RATE[] = "--rate must be 49716, 48000 or 44100, not";
constexpr char TEXT_VOICE_RATE_WITHOUT_WAV[] = "--rate sets the WAV's rate: give --wav FILE too:";
constexpr char TEXT_VOICE_BANK_WITHOUT_NAME[] = "--bank needs the voice's name, --name NAME:";
constexpr char TEXT_VOICE_NOT_IN_BANK[] = "no voice of this name in the bank:";
constexpr char TEXT_VOICE_NAME[] = "name:";
constexpr char TEXT_VOICE_NOTE[] = "note:";
constexpr char TEXT_VOICE_ADDED[] = "added to";
constexpr char TEXT_VOICE_REGISTERS[] = "registers 00-07:";
// Labels for the voice printed as a C array and as assembler db lines.
constexpr char TEXT_VOICE_C_ARRAY[] = "C:";
constexpr char TEXT_VOICE_ASSEMBLER[] = "assembler:";

// Voice banks and voices ripped from VGM files.
constexpr char TEXT_BANK_SUMMARY[] = "the voices of a voice bank, with their bytes";
constexpr char TEXT_BANK_ARGUMENTS[] = "FILE.json";
// The example voice in the bank format is the sweep's default voice, registers 00-07 at step 0.
constexpr char TEXT_BANK_ABOUT[] =
    "Lists the voices of a voice bank: number, bytes (registers 0x00-0x07), name and\n"
    "comment. A bank is a JSON file, {\"voices\": [{\"name\": \"...\", \"voice\":\n"
    "\"20 21 00 00 F0 F0 00 0F\", \"comment\": \"...\"}]}; `voice ... --bank` adds to it.\n"
    "\n"
    "Exit status: 0 listed, 1 the file could not be read or is no bank, 2 bad usage.\n";
constexpr char TEXT_BANK_VOICE[] = "voice";
constexpr char TEXT_BANK_VOICES[] = "voices";
constexpr char TEXT_RIP_SUMMARY[] = "the voices a VGM's YM2413 plays, listed and saved as a bank";
constexpr char TEXT_RIP_ARGUMENTS[] = "FILE.vgm|FILE.vgz [-o FILE.json]";
// The inflated limit of 64 MiB is 67,108,864 bytes.
constexpr char TEXT_RIP_ABOUT[] =
    "Reads the first YM2413's register writes in a VGM file (or a gzip-compressed\n"
    ".vgz, at most 64 MiB inflated) and lists every user voice the music used: the\n"
    "registers 0x00-0x07 when a channel with instrument 0 is keyed on, and the\n"
    "voices that writes make while such a note sounds; with the notes and channels\n"
    "each played, how often, and when it first sounded. Then the built-in\n"
    "instruments and rhythm sounds it used. A second YM2413 is reported, not\n"
    "ripped; an unknown command stops the rip where it stands.\n"
    "\n"
    "The user voices are written as a voice bank, STEM_voices.json in the current\n"
    "directory (STEM the VGM file's name without .vgm or .vgz), or -o FILE.json.\n"
    "\n"
    "Exit status: 0 ripped, 1 a file could not be read or written or holds no\n"
    "YM2413 writes, 2 bad usage.\n";
constexpr char TEXT_RIP_NO_VOICES[] = "no user voice was played: no bank written";
constexpr char TEXT_RIP_OUTPUT_IS_INPUT[] = "-o names the file being ripped:";

// Files the console reads.
constexpr char TEXT_INPUT_TOO_LARGE[] = " bytes, more than the most that is read, ";
// These texts report a gzip input that ends early, fails to inflate or inflates past a limit;
// TEXT_INPUT_INFLATES_BEYOND and TEXT_INPUT_BYTES read as one sentence around a byte count.
constexpr char TEXT_INPUT_GZIP_CUT[] = "the gzip data is cut short";
constexpr char TEXT_INPUT_GZIP_BAD[] = "bad gzip data: ";
constexpr char TEXT_INPUT_INFLATES_BEYOND[] = "inflates to more than ";
constexpr char TEXT_INPUT_BYTES[] = " bytes: refused";

// Matching a recorded note.
constexpr char TEXT_MATCH_SUMMARY[] = "the voice, note and volume that sound like a recorded note";
constexpr char TEXT_MATCH_ARGUMENTS[] =
    "TARGET.wav [--top N] [-o X.json] [--seconds S | --renders N] [--note NOTE]\n"
    "                      [--hold SECONDS] [--threads N] [--gain DB]";
// Exit status 130 is 128 + 2 for Ctrl-C's SIGINT, and other signals give 128 plus their own
// number. --renders fixes the amount of work rather than the time, which is why its answer does
// not depend on the machine.
constexpr char TEXT_MATCH_ABOUT[] =
    "Finds the user voice (all eight bytes), the built-in instrument, the note and the\n"
    "channel volume that sound most like the one note in TARGET.wav (any WAV\n"
    "libsndfile reads, up to 10 seconds; stereo is mixed to mono). It prints the best\n"
    "candidates and writes STEM_match.json and STEM_match.wav in the current\n"
    "directory: the target, then each candidate on the target's timing, with a cue\n"
    "at each part.\n"
    "\n"
    "  --top N        candidates to show and write (default 5)\n"
    "  -o X.json      write X.json and X.wav instead\n"
    "  --seconds S    the time to search (default 20)\n"
    "  --renders N    search for N renders instead: the same answer on any machine\n"
    "  --note NOTE    the note as given (C4, F#3, 277@4), not found from the pitch\n"
    "  --hold SECONDS the key-off as given, in seconds after the onset\n"
    "  --threads N    threads to search on (default: every core)\n"
    "  --gain DB      the recording is DB louder than the project's own files\n"
    "\n"
    "Progress goes to standard error. The first Ctrl-C ends the search and writes the\n"
    "best found so far; a second one, or SIGTERM, SIGHUP or SIGQUIT, stops with\n"
    "nothing written.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written, 2 bad usage or input,\n"
    "130 stopped by Ctrl-C, 128 + the signal otherwise.\n";
constexpr char TEXT_MATCH_NO_TARGET[] = "expected one TARGET.wav, got";
constexpr char TEXT_MATCH_BAD_OUTPUT[] = "-o must name a .json file, not";
// The ranges checked here bound the options TEXT_MATCH_ABOUT lists: --top from 1 to 100 with a
// default of 5, --seconds from 0.1 to 86,400 (one day) with a default of 20, and --hold up to 10
// seconds, the same as the longest target.
constexpr char TEXT_MATCH_BAD_TOP[] = "--top must be a whole number from 1 to 100, not";
constexpr char TEXT_MATCH_BAD_SECONDS[] = "--seconds must be a number of seconds from 0.1 to 86400, not";
constexpr char TEXT_MATCH_BAD_RENDERS[] = "--renders must be a whole number from 1 to 10^12, not";
constexpr char TEXT_MATCH_BAD_NOTE[] = "--note: not a note (C4, F#3, Bb5 or 277@4):";
constexpr char TEXT_MATCH_BAD_HOLD[] = "--hold must be a number of seconds from 0 to 10, not";
constexpr char TEXT_MATCH_BAD_THREADS[] = "--threads must be a whole number from 1 to 256, not";
constexpr char TEXT_MATCH_BAD_GAIN[] = "--gain must be a number of decibels from -100 to 100, not";
constexpr char TEXT_MATCH_OUTPUT_IS_TARGET[] = "the listening file would replace the target:";
// --seconds and --renders are two ways to bound the same search, so only one of them may be given.
constexpr char TEXT_MATCH_BOTH_BUDGETS[] = "give --seconds or --renders, not both:";
constexpr char TEXT_MATCH_NOT_SOUND[] = "is not a sound file libsndfile reads";
constexpr char TEXT_MATCH_TOO_LONG_BEFORE[] = "is ";
// A duration goes between the two texts; the sox example trims the file to 10 seconds from START,
// the longest target accepted.
constexpr char TEXT_MATCH_TOO_LONG_AFTER[] =
    " seconds long; a target holds one note of at most 10 seconds: trim it to the note,\n"
    "for example with `sox TARGET.wav OUT.wav trim START 10`";
// The silence test applies --gain first, so a quiet recording can fail here at one gain and pass
// at another.
constexpr char TEXT_MATCH_NO_SOUND[] = "holds no sound (every sample is silent at this --gain)";
constexpr char TEXT_MATCH_NO_PITCH[] =
    "has no pitch that could be found; give the note with --note (C4, F#3 or 277@4)";
constexpr char TEXT_MATCH_RESAMPLING[] = "could not be resampled:";
// A count of seconds or of renders comes before each progress text, depending on which budget was
// given, and the best distance comes after it.
constexpr char TEXT_MATCH_PROGRESS_LEFT[] = "s left, best distance ";
constexpr char TEXT_MATCH_PROGRESS_RENDERS[] = " renders, best distance ";
constexpr char TEXT_MATCH_HEADING[] = "rank  voice                    instr  note              vol  distance";
constexpr char TEXT_MATCH_EXACT[] = "exact";
// Shown when the time budget runs out before any candidate was found.
constexpr char TEXT_MATCH_NONE[] = "no candidate was found in the time given: give it more --seconds";
// Label for the first part of the listening file, the target itself, which comes before each
// candidate's cue.
constexpr char TEXT_MATCH_TARGET_LABEL[] = "target";

#endif
