// The soundtrack in the reader: found in the page archive once the
// windows are up, played through the music output until shutdown.
#pragma once

// Plays the soundtrack entries of "articles.dat" in archive order, looped, at
// the music volume last set. An issue without one plays nothing and opens no
// audio device. Each entry the player cannot read is told once on standard
// error ("music.xm: not a module the player reads") and left out.
void start_soundtrack();

// Fades the music out and ends its thread; nothing when none plays.
void stop_soundtrack();
