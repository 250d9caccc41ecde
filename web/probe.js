// What a page (and the browser test) may ask of the runtime beyond the game's own state:
// whether the sound is running yet, which browsers allow only after a key or a click.
Module.vorlankAudioState = function () {
  return typeof SDL != 'undefined' && SDL.audioContext ? SDL.audioContext.state : 'none';
};
