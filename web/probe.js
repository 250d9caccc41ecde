// What a page (and the browser test) may ask of the runtime beyond the game's own state:
// whether the sound is running yet, which browsers allow only after a key or a click, and
// the page's way to start it on a gamepad's first button.
Module.vorlankAudioState = function () {
  return typeof SDL != 'undefined' && SDL.audioContext ? SDL.audioContext.state : 'none';
};
Module.vorlankResumeAudio = function () {
  if (typeof SDL != 'undefined' && SDL.audioContext && SDL.audioContext.state == 'suspended') {
    SDL.audioContext.resume().catch(function () {});
  }
};
// Whether the music stream is playing: null before any was started.
Module.vorlankMusic = function () {
  if (typeof SDL == 'undefined' || !SDL.music || !SDL.music.audio) return null;
  return { playing: !SDL.music.audio.paused };
};
