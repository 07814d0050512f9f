// A genuine Socket.IO 4 server doing the echo work of the reference server's "checkConnection":
// the answer a player who has not logged in gets. The server benchmarks drive it with the same
// clients as the reference server, each held to the same two cores.
//
//     NODE_PATH=<folder>/node_modules node socket_io_echo.js PORT
"use strict";
const { Server } = require("socket.io");

const port = Number(process.argv[2]);
const io = new Server(port, {
  transports: ["websocket"],
  serveClient: false,
  // The reference server's heartbeat.
  pingInterval: 25000,
  pingTimeout: 20000,
});
io.on("connection", (socket) => {
  socket.on("checkConnection", () => {
    socket.emit("checkConnectionResponse", { response: "false" });
  });
});
process.on("SIGTERM", () => io.close(() => process.exit(0)));
console.log(`listening port=${port}`);
