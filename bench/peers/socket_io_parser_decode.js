// The JavaScript peer of bench/session_codec.cpp: the genuine engine.io-parser and
// socket.io-parser packages decode the same recorded frames, and the events go to their
// handlers through the emitter a Socket.IO client dispatches with.
//
// usage: node socket_io_parser_decode.js NODE_MODULES FRAMES REPETITIONS
// Prints one JSON line: per-event nanoseconds, medians over the repetitions, for the codec
// alone ("codec_ns") and for decode and dispatch ("dispatch_ns").
"use strict";

const fs = require("fs");
const path = require("path");

const [modules, framesFile, repetitionsText] = process.argv.slice(2);
const load = (name) => require(path.join(modules, name));
const { decodePacket } = load("engine.io-parser");
const { Decoder } = load("socket.io-parser");
const { Emitter } = load("@socket.io/component-emitter");

// Only event frames: what the per-event figure counts on both sides.
const frames = fs
  .readFileSync(framesFile, "utf8")
  .split("\n")
  .filter((line) => line.startsWith("42"));
const repetitions = Number(repetitionsText);

let sink = 0;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Times `repetitions` passes over the frames after as many warm-up passes (the JIT settles),
// and gives the median pass in nanoseconds per event.
function time(pass) {
  for (let i = 0; i < repetitions; ++i) pass();
  const perEvent = [];
  for (let i = 0; i < repetitions; ++i) {
    const start = process.hrtime.bigint();
    pass();
    perEvent.push(Number(process.hrtime.bigint() - start) / frames.length);
  }
  return median(perEvent);
}

// Frame -> event name -> payload.
const codecDecoder = new Decoder();
codecDecoder.on("decoded", (packet) => {
  sink += packet.data[0].length + (packet.data[1] === undefined ? 0 : 1);
});
function codecPass() {
  for (const frame of frames) {
    const engine = decodePacket(frame);
    if (engine.type === "message") codecDecoder.add(engine.data);
  }
}

// The same, then the event to its handler by name, as a client socket's emit does.
const handlers = new Emitter();
for (const frame of frames) {
  const name = JSON.parse(frame.slice(2))[0];
  if (!handlers.hasListeners(name)) {
    handlers.on(name, (data) => {
      sink += data === undefined ? 0 : 1;
    });
  }
}
const dispatchDecoder = new Decoder();
dispatchDecoder.on("decoded", (packet) => {
  handlers.emit(...packet.data);
});
function dispatchPass() {
  for (const frame of frames) {
    const engine = decodePacket(frame);
    if (engine.type === "message") dispatchDecoder.add(engine.data);
  }
}

const codec = time(codecPass);
const dispatch = time(dispatchPass);
console.log(JSON.stringify({ events: frames.length, codec_ns: codec, dispatch_ns: dispatch, sink }));
