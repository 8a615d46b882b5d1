// The web view's page: the state, the arrays on the display as a plot on a field axis with a
// g axis above, the table of arrays and the program's screen, kept up to date from the event
// stream. Read-only: it only ever GETs from its own origin.
"use strict";
(function () {
  const token = new URLSearchParams(location.search).get("token");
  const withToken = (path) =>
    token ? path + (path.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token) : path;

  async function getJson(path) {
    const reply = await fetch(withToken(path), { cache: "no-store" });
    if (!reply.ok) throw new Error(path + ": " + reply.status);
    return reply.json();
  }

  let state = null;
  const arrays = new Map();    // index -> the array's document, by version
  const averages = new Map();  // index -> the latest completed scan's running average
  let zoom = null;             // {x0, x1, y0, y1} while zoomed
  let drag = null;             // {x, y, x2, y2} in canvas pixels while dragging
  let shownScreen = -1, screenAt = 0;
  let frame = null;            // what the last drawing mapped, for the pointer

  const $ = (id) => document.getElementById(id);
  const canvas = $("plot");
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  const margin = { left: 72, right: 20, top: 48, bottom: 44 };

  function clockText(seconds) {
    if (seconds < 0) return "unknown";
    const s = Math.round(seconds);
    return Math.floor(s / 3600) + ":" + String(Math.floor(s / 60) % 60).padStart(2, "0") + ":" +
      String(s % 60).padStart(2, "0");
  }

  function showState() {
    const scan = state.scan;
    const stateText = $("state");
    stateText.textContent = state.state;
    stateText.className = state.state;
    const any = scan.scans > 0;
    $("scan").textContent = any ? "Scan " + scan.scan + " of " + scan.scans : "";
    $("array").textContent = any ? "Array " + scan.array : "";
    $("left").textContent = any && state.state === "running" ? "Time left " + clockText(scan.secondsLeft) : "";
    $("late").textContent = !any ? "" : scan.fast
      ? "Late tries " + scan.lateTries + ", scans kept late " + scan.keptLateScans
      : "Late points " + scan.latePoints;
    $("context").textContent = state.context;
  }

  function cell(row, text, cls) {
    const td = document.createElement("td");
    td.textContent = text;
    if (cls) td.className = cls;
    row.appendChild(td);
    return td;
  }

  // A run of arrays that hold nothing is one line of the table.
  function emptyRow(body, first, last) {
    const row = document.createElement("tr");
    row.className = "empty";
    cell(row, first === last ? String(first) : first + "\u2013" + last, "swatch");
    const rest = cell(row, first === last ? "empty" : "empty (" + (last - first + 1) + " arrays)");
    rest.colSpan = 17;
    body.appendChild(row);
  }

  function showTable() {
    const body = document.querySelector("#arrays tbody");
    body.replaceChildren();
    let emptyFrom = -1;
    state.arrays.forEach((a, k) => {
      if (a.empty) {
        if (emptyFrom < 0) emptyFrom = a.index;
        const next = state.arrays[k + 1];
        if (!next || !next.empty) { emptyRow(body, emptyFrom, a.index); emptyFrom = -1; }
        return;
      }
      const h = a.header;
      const row = document.createElement("tr");
      const number = cell(row, String(a.index), "swatch");
      number.style.color = a.colour;
      cell(row, a.shown ? "yes" : "");
      cell(row, String(a.points));
      for (const v of [h.comment, h.fileName, h.user, h.date, h.time, h.fieldCenter, h.fieldSweep,
                       h.frequency, h.power, h.recGain, h.modAmp, h.recPhase, h.scanTime, h.cavity])
        cell(row, String(v));
      const links = cell(row, "");
      for (const [kind, suffix] of [["JSON", ""], ["CSV", ".csv"], ["FLS", ".fls"]]) {
        const link = document.createElement("a");
        link.href = withToken("/api/arrays/" + a.index + suffix);
        link.textContent = kind;
        links.appendChild(link);
      }
      body.appendChild(row);
    });
  }

  function showScreen() {
    if (!state.screen || state.screen.version === shownScreen) return;
    const now = Date.now();
    if (now - screenAt < 1500) return;
    screenAt = now;
    shownScreen = state.screen.version;
    // The picture is loaded aside and shown once whole, never while it comes in.
    const next = new Image();
    next.onload = () => { $("screen").src = next.src; };
    next.src = withToken("/screen.png?v=" + shownScreen);
  }

  // The curves to draw: the shown arrays, the running average in place of the array being
  // measured, and the scan under way.
  function curves() {
    const out = [];
    const running = state.state === "running" ? state.scan.array : -1;
    for (const a of state.arrays) {
      const doc = arrays.get(a.index);
      if (!a.shown || !doc) continue;
      let values = doc.values, source = "array";
      if (a.index === running) {
        // The run's own average, never the array as a run before left it.
        const average = state.average || averages.get(a.index);
        if (!average) continue;
        values = average.values || average.average;
        source = "average of " + (state.average ? average.scans : average.scan) + " scans";
      }
      out.push({ colour: a.colour, doc, values, source });
    }
    if (state.live && running === state.live.array && arrays.get(running)) {
      const colour = state.arrays[running] ? state.arrays[running].colour : "#ffffff";
      out.push({ colour, doc: arrays.get(running), values: state.live.values, live: true });
    }
    return out;
  }

  const xOf = (doc, i) => (doc.field ? doc.field[i] : i);

  function niceStep(span, count) {
    const raw = Math.abs(span) / count;
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (m * p >= raw) return m * p;
    return 10 * p;
  }

  function draw() {
    const lines = curves();
    const w = canvas.width, h = canvas.height;
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, w, h);
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (const c of lines) {
      for (let i = 0; i < c.values.length; ++i) {
        const x = xOf(c.doc, i);
        x0 = Math.min(x0, x); x1 = Math.max(x1, x);
        y0 = Math.min(y0, c.values[i]); y1 = Math.max(y1, c.values[i]);
      }
    }
    if (!lines.length || !isFinite(x0)) { x0 = 0; x1 = 1; y0 = -1; y1 = 1; }
    if (x1 === x0) x1 = x0 + 1;
    if (y1 === y0) { y0 -= 1; y1 += 1; }
    const pad = (y1 - y0) * 0.05;
    y0 -= pad; y1 += pad;
    if (zoom) ({ x0, x1, y0, y1 } = zoom);
    const left = margin.left, right = w - margin.right, top = margin.top, bottom = h - margin.bottom;
    const px = (x) => left + (x - x0) / (x1 - x0) * (right - left);
    const py = (y) => bottom - (y - y0) / (y1 - y0) * (bottom - top);
    const first = lines.length ? lines[0].doc : null;
    const field = first && first.field;
    const frequency = field && first.g ? first.header.frequency : 0;
    frame = { x0, x1, y0, y1, left, right, top, bottom, first: lines.length ? lines[0] : null, frequency };

    ctx.save();
    ctx.beginPath();
    ctx.rect(left, top, right - left, bottom - top);
    ctx.clip();
    for (const c of lines) {
      ctx.strokeStyle = c.colour;
      ctx.lineWidth = c.live ? 1 : 1.5;
      ctx.setLineDash(c.live ? [4, 3] : []);
      ctx.beginPath();
      for (let i = 0; i < c.values.length; ++i) {
        const X = px(xOf(c.doc, i)), Y = py(c.values[i]);
        if (i === 0) ctx.moveTo(X, Y); else ctx.lineTo(X, Y);
      }
      ctx.stroke();
    }
    ctx.restore();
    ctx.setLineDash([]);
    // The ink of the curves, counted before the frame and the labels are drawn.
    let ink = 0;
    const inside = ctx.getImageData(left + 2, top + 2, right - left - 4, bottom - top - 4).data;
    for (let i = 0; i < inside.length; i += 4) if (inside[i] || inside[i + 1] || inside[i + 2]) ++ink;
    canvas.dataset.ink = String(ink);
    // What the solid curves are, and how many are dashed, for whoever checks the page.
    canvas.dataset.solid = lines.filter((c) => !c.live).map((c) => c.source).join("; ");
    canvas.dataset.dashed = String(lines.filter((c) => c.live).length);

    ctx.strokeStyle = "#888";
    ctx.fillStyle = "#ccc";
    ctx.lineWidth = 1;
    ctx.strokeRect(left, top, right - left, bottom - top);
    ctx.font = "12px sans-serif";
    ctx.textAlign = "center";
    const xStep = niceStep(x1 - x0, 8);
    for (let x = Math.ceil(x0 / xStep) * xStep; x <= x1; x += xStep) {
      const X = px(x);
      ctx.beginPath(); ctx.moveTo(X, bottom); ctx.lineTo(X, bottom + 5); ctx.stroke();
      ctx.fillText(+x.toPrecision(8) + "", X, bottom + 18);
    }
    ctx.fillText(field ? "Field (G)" : "Point", (left + right) / 2, h - 6);
    if (frequency > 0 && x0 > 0) {
      // g = frequency x (h / muB) / B, the cursors' formula.
      const gOf = (b) => frequency * state.gaussPerGigahertz / b;
      const g0 = gOf(x1), g1 = gOf(x0);
      const gStep = niceStep(g1 - g0, 6);
      for (let g = Math.ceil(g0 / gStep) * gStep; g <= g1; g += gStep) {
        const X = px(frequency * state.gaussPerGigahertz / g);
        ctx.beginPath(); ctx.moveTo(X, top); ctx.lineTo(X, top - 5); ctx.stroke();
        ctx.fillText(+g.toPrecision(6) + "", X, top - 9);
      }
      ctx.fillText("g", (left + right) / 2, 14);
    }
    ctx.textAlign = "right";
    const yStep = niceStep(y1 - y0, 6);
    for (let y = Math.ceil(y0 / yStep) * yStep; y <= y1; y += yStep) {
      const Y = py(y);
      ctx.beginPath(); ctx.moveTo(left, Y); ctx.lineTo(left - 5, Y); ctx.stroke();
      ctx.fillText(+y.toPrecision(6) + "", left - 8, Y + 4);
    }
    if (drag) {
      ctx.strokeStyle = "#ff0";
      ctx.strokeRect(Math.min(drag.x, drag.x2), Math.min(drag.y, drag.y2),
                     Math.abs(drag.x2 - drag.x), Math.abs(drag.y2 - drag.y));
    }
  }

  function canvasPoint(event) {
    const r = canvas.getBoundingClientRect();
    return { x: (event.clientX - r.left) * canvas.width / r.width,
             y: (event.clientY - r.top) * canvas.height / r.height };
  }
  const worldX = (f, X) => f.x0 + (X - f.left) / (f.right - f.left) * (f.x1 - f.x0);
  const worldY = (f, Y) => f.y0 + (f.bottom - Y) / (f.bottom - f.top) * (f.y1 - f.y0);

  canvas.addEventListener("mousemove", (event) => {
    const p = canvasPoint(event);
    if (drag) { drag.x2 = p.x; drag.y2 = p.y; draw(); }
    const f = frame;
    if (!f || !f.first || p.x < f.left || p.x > f.right) { $("readout").textContent = ""; return; }
    const x = worldX(f, p.x);
    // The curve drawn first, as drawn: the running average while its run goes on.
    const doc = f.first.doc, values = f.first.values;
    let best = 0;
    for (let i = 1; i < values.length; ++i)
      if (Math.abs(xOf(doc, i) - x) < Math.abs(xOf(doc, best) - x)) best = i;
    let text = doc.field ? "Field " + x.toFixed(2) + " G" : "Point " + Math.round(x);
    if (f.frequency > 0 && x > 0) text += "   g " + (f.frequency * state.gaussPerGigahertz / x).toFixed(5);
    text += "   value " + worldY(f, p.y).toFixed(1) + "   array " + doc.index + " at point " + best +
      ": " + values[best];
    $("readout").textContent = text;
  });
  canvas.addEventListener("mousedown", (event) => {
    const p = canvasPoint(event);
    drag = { x: p.x, y: p.y, x2: p.x, y2: p.y };
  });
  window.addEventListener("mouseup", () => {
    if (!drag) return;
    const d = drag, f = frame;
    drag = null;
    if (f && Math.abs(d.x2 - d.x) > 4 && Math.abs(d.y2 - d.y) > 4) {
      const xa = worldX(f, d.x), xb = worldX(f, d.x2), ya = worldY(f, d.y), yb = worldY(f, d.y2);
      zoom = { x0: Math.min(xa, xb), x1: Math.max(xa, xb), y0: Math.min(ya, yb), y1: Math.max(ya, yb) };
    }
    draw();
  });
  canvas.addEventListener("dblclick", () => { zoom = null; draw(); });

  let busy = false, again = false;
  async function refresh() {
    if (busy) { again = true; return; }
    busy = true;
    try {
      state = await getJson("/api/state");
      showState();
      showTable();
      showScreen();
      for (const a of state.arrays) {
        const have = arrays.get(a.index);
        if (a.shown && (!have || have.version !== a.version))
          arrays.set(a.index, await getJson("/api/arrays/" + a.index));
      }
      if (state.state !== "running") averages.clear();
      draw();
    } catch (error) {
      $("state").textContent = "no connection (" + error.message + ")";
    } finally {
      busy = false;
      if (again) { again = false; setTimeout(refresh, 100); }
    }
  }

  // The events taken are counted on the page, so that one can see the stream works.
  let taken = 0;
  const counted = (handle) => (event) => {
    document.body.dataset.events = String(++taken);
    handle(event);
  };
  const events = new EventSource(withToken("/events"));
  events.addEventListener("state", counted(refresh));
  events.addEventListener("array", counted(refresh));
  events.addEventListener("scan", counted((event) => {
    const scan = JSON.parse(event.data);
    averages.set(scan.array, scan);
    refresh();
  }));
  // The scan under way changes without events; the screen too.
  setInterval(() => { if (!state || state.state === "running") refresh(); else showScreen(); }, 1000);
  refresh();
})();
