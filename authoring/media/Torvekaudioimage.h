#pragma once
// Audio CDs: the audio input files (WAV windows and MP3 decoding), the
// audio CD model with its tracks, image saving and extraction, M3U lists,
// and the wave-out player.
#include "audio_control.h"
#include "audio_decoder.h"
#include "audio_streams.h"
#include "audio_track.h"
#include "lame_stream.h"
#include "m3u_list.h"
#include "mp3_file.h"
#include "pcm_convert.h"
#include "wave_file.h"
#include "wave_out_proc.h"
