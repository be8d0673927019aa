// Every text the user sees, once, in UTF-8. The console prints them as they
// are; the Windows program converts them to UTF-16 for display.
#ifndef VANTOR_TEXTS_H
#define VANTOR_TEXTS_H

constexpr char TEXT_APP_TITLE[] = "YM2413 Vantor";
constexpr char TEXT_NO_COUNTER[] =
    "時間の計測ができません（高分解能パフォーマンスカウンタがサポートされていません）";
constexpr char TEXT_ENDED[] = "終了しました : ended";
constexpr char TEXT_STOPPED[] = "中止しました";
constexpr char TEXT_CANNOT_CREATE[] = "ファイルを作成できませんでした";
constexpr char TEXT_CANNOT_WRITE[] = "ファイルを書き込めませんでした";
constexpr char TEXT_NO_MEMORY[] = "メモリを確保できませんでした";
constexpr char TEXT_REMAINING_BEFORE[] = "残り時間約";
constexpr char TEXT_REMAINING_AFTER[] = "秒";
constexpr char TEXT_REGISTRY_KEY[] =
    "アプリケーション ウィザードで生成されたローカル アプリケーション";

#endif
