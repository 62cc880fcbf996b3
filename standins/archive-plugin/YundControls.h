// Test controls of the plug-in stand-in: file failures on demand and factories that
// give no parser. Each copy of the stand-in (linked in, or loaded as a library) has
// its own controls.
#pragma once

namespace YundControls {

enum class Step { Begin, Open, Take };

// The next call of `step` throws netFileEx with `text`.
void failNext(Step step, const char* text);
// While set, both parser factories give null.
void refuseParsers(bool refuse);
void reset();

// Called by the stand-in: throws when a failure is due for `step`.
void check(Step step);
bool parsersRefused();

}  // namespace YundControls
