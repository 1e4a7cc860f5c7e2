"use strict";
// The score page. It takes a MusicXML text in chunks, engraves it with
// OpenSheetMusicDisplay in blocks of measures, keeps a cursor on the score's
// items (one item per point in time where notes start, in score order,
// repeats not unrolled) and describes the score and the notes under the
// cursor. The application reaches it only through clavern.call(name, ...),
// whose answer is a tagged text: "v" + the value, "n" for none, "e" + the
// error message (the web view cannot tell these apart otherwise). The page
// signals by navigating to addresses in a reserved host; the application
// cancels those navigations.
(function () {
  const SIGNAL_ORIGIN = "https://signal.clavern.invalid";
  const SIGNAL_PATHS = { ready: "/score/ready", shown: "/score/shown", cleared: "/score/cleared" };
  const FIRST_PAGE_MEASURES = 101; // pages overlap by one measure
  const STAFF_HEIGHT = 4; // engraver units
  const UNIT_PX = 10; // pixels per engraver unit at zoom 1

  // Engraver enumerations used here.
  const REPEAT_START = 0, REPEAT_BACK = 2, REPEAT_ENDING = 3;
  const ALIGN_BEGIN = 0, ALIGN_END = 1, ALIGN_DISCONTINUE = 3;
  const LETTERS = { 0: "C", 2: "D", 4: "E", 5: "F", 7: "G", 9: "A", 11: "B" };
  const ACCIDENTAL_SIGNS = ["#", "b", "", "", "##", "bb"];
  // The engraver's accidentals as the application's accidental codes
  // (sharp 0, flat 1, none 2, natural 3, double sharp 4, double flat 5,
  // natural sharp 6, natural flat 7, quarter sharp 8, quarter flat 9);
  // triple and the finer microtonal signs fold onto their nearest code.
  const ACCIDENTAL_CODES = [0, 1, 2, 3, 4, 5, 4, 5, 8, 9, 9, 8, 9, 8, 8, 9, 8, 9];

  let osmd = null;
  let chunks = [];
  let generation = 0; // counts loads, so a stale load cannot overwrite a newer one
  let score = null; // { items, measures, refs, notes, title, xml }
  let cursor = 0;
  let range = null; // rendered measures, counted from 1, both included
  let cursorShown = true;
  let follow = true;
  let zoom = 1.0;
  let cursorElement = null;

  // ---- signals -----------------------------------------------------------

  const pendingSignals = [];
  let signalTimer = 0;

  // One navigation at a time, each in its own task.
  function signal(name) {
    pendingSignals.push(SIGNAL_PATHS[name]);
    if (!signalTimer) signalTimer = setTimeout(sendSignal, 0);
  }

  function sendSignal() {
    signalTimer = 0;
    const path = pendingSignals.shift();
    if (path === undefined) return;
    window.location.href = SIGNAL_ORIGIN + path;
    if (pendingSignals.length) signalTimer = setTimeout(sendSignal, 10);
  }

  // ---- the score model ---------------------------------------------------

  function finite(value) {
    return Number.isFinite(value) ? value : 0;
  }

  function whole(value) {
    return Number.isFinite(value) ? Math.round(value) : 0;
  }

  function scoreValue(fraction, dots) {
    if (!fraction) return { Numerator: 0, Denominator: 1, Dots: 0, Value: 0 };
    return {
      Numerator: whole(fraction.GetExpandedNumerator()),
      Denominator: whole(fraction.Denominator),
      Dots: whole(dots || 0),
      Value: finite(fraction.RealValue),
    };
  }

  // Octave x 12 + semitone; MIDI note = number + 12 (middle C is 48). The
  // engraver counts octaves from middle C's octave as 1.
  function pitchNumber(pitch) {
    return Math.round((pitch.Octave + 3) * 12 + pitch.FundamentalNote + (pitch.AccidentalHalfTones || 0));
  }

  function accidentalCode(pitch) {
    const code = ACCIDENTAL_CODES[pitch.Accidental];
    return code === undefined ? 2 : code;
  }

  function pitchText(pitch) {
    return (LETTERS[pitch.FundamentalNote] || "?") + (ACCIDENTAL_SIGNS[pitch.Accidental] || "") + (pitch.Octave + 3);
  }

  function scoreNote(note, staffOf, withTie) {
    const rest = note.isRest();
    const pitch = rest ? null : note.Pitch;
    return {
      Pitch: pitch
        ? { Step: LETTERS[pitch.FundamentalNote] || null, Alter: finite(pitch.AccidentalHalfTones),
            Number: pitchNumber(pitch), Text: pitchText(pitch) }
        : null,
      Duration: scoreValue(note.Length, note.DotsXml),
      Staff: staffOf(note),
      IsRest: rest,
      Offset: scoreValue(note.ParentStaffEntry.Timestamp),
      Tie: withTie ? scoreTie(note, staffOf) : null,
    };
  }

  // The chain's notes carry no tie of their own (that would repeat the chain).
  function scoreTie(note, staffOf) {
    const tie = note.NoteTie;
    if (!tie || !tie.Notes) return null;
    return {
      Type: tie.Type === undefined ? null : tie.Type,
      Placement: null,
      Notes: tie.Notes.map((n) => scoreNote(n, staffOf, false)),
      IsStart: tie.StartNote === note,
    };
  }

  function repeatMarks(measure, endingState) {
    const instructions = (measure.FirstRepetitionInstructions || []).concat(measure.LastRepetitionInstructions || []);
    const marks = [];
    if (instructions.some((r) => r.type === REPEAT_START)) marks.push({ Endings: [], Times: 0, Direction: 0 });
    const begin = instructions.find((r) => r.type === REPEAT_ENDING && r.alignment === ALIGN_BEGIN);
    if (begin) endingState.numbers = (begin.endingIndices || []).map(whole);
    // Every measure under an ending bracket carries the ending's numbers.
    if (endingState.numbers) marks.push({ Endings: endingState.numbers.slice(), Times: 0, Direction: 2 });
    if (instructions.some((r) => r.type === REPEAT_ENDING && (r.alignment === ALIGN_END || r.alignment === ALIGN_DISCONTINUE)))
      endingState.numbers = null;
    const back = instructions.find((r) => r.type === REPEAT_BACK);
    if (back) marks.push({ Endings: [], Times: whole(back.Times || 2), Direction: 1 });
    return marks;
  }

  // Tempo marks with a beat count carry it as their text too.
  function tempoMarks(measure) {
    return (measure.TempoExpressions || []).map((expression) => {
      const tempo = expression.InstantaneousTempo;
      const bpm = tempo ? whole(tempo.TempoInBpm) : 0;
      return {
        Offset: scoreValue(expression.Timestamp),
        Metronome: bpm > 0 ? { PerMinute: bpm, BeatUnit: null, Dots: tempo.dotted ? 1 : 0 } : null,
        Placement: null,
        Text: bpm > 0 ? String(bpm) : null,
      };
    });
  }

  function dynamicsMarks(measure) {
    return (measure.StaffLinkedExpressions || []).map((list, staffIndex) =>
      (list || [])
        .filter((expression) => expression && expression.InstantaneousDynamic)
        .map((expression) => ({
          Kind: Number.isFinite(expression.InstantaneousDynamic.DynEnum) ? expression.InstantaneousDynamic.DynEnum : null,
          Velocity: null,
          Offset: scoreValue(expression.Timestamp),
          Staff: staffIndex + 1,
        })));
  }

  function buildScore(sheet) {
    const staffNumbers = new Map();
    sheet.Staves.forEach((staff, i) => staffNumbers.set(staff, i + 1));
    const staffOf = (note) => staffNumbers.get(note.ParentStaffEntry.ParentStaff) || 0;
    const items = [], refs = [], notes = [], measures = [];
    const endingState = { numbers: null };
    sheet.SourceMeasures.forEach((measure, measureIndex) => {
      measures.push({
        Index: measureIndex,
        Number: whole(measure.MeasureNumber),
        Label: null,
        RepeatMarks: repeatMarks(measure, endingState),
        Barline: measure.endingBarStyleXml || null,
        EndsRepeat: !!measure.endsWithLineRepetition(),
        StartsSystem: !!measure.printNewSystemXml,
        StartsPage: !!measure.printNewPageXml,
        IsImplicit: !!measure.ImplicitMeasure,
        DynamicsMarks: dynamicsMarks(measure),
        Directions: null,
        Words: null,
        TempoMarks: tempoMarks(measure),
      });
      const containers = measure.VerticalSourceStaffEntryContainers.slice()
        .sort((a, b) => a.Timestamp.RealValue - b.Timestamp.RealValue);
      for (const container of containers) {
        const itemNotes = [], sourceNotes = [], entries = [];
        for (const entry of container.StaffEntries) {
          if (!entry) continue;
          let used = false;
          for (const voiceEntry of entry.VoiceEntries) {
            if (voiceEntry.IsGrace) continue; // grace notes take no time of their own
            for (const note of voiceEntry.Notes) {
              itemNotes.push(scoreNote(note, staffOf, true));
              sourceNotes.push(note);
              used = true;
            }
          }
          if (used) entries.push(entry);
        }
        if (!itemNotes.length) continue;
        const index = items.length;
        items.push({ Notes: itemNotes, MeasureIndex: measureIndex, Index: index, Number: index, Voice: 0, VoiceNumber: 0 });
        refs.push(entries);
        notes.push(sourceNotes);
      }
    });
    return { items, measures, refs, notes, title: sheet.TitleString || null, xml: [] };
  }

  // ---- the notes under the cursor -----------------------------------------

  function notesXml(index) {
    if (score.xml[index] !== undefined) return score.xml[index];
    const item = score.items[index];
    let xml = "<notes>";
    score.notes[index].forEach((note, i) => {
      const record = item.Notes[i];
      const rest = record.IsRest === true;
      const pitch = rest ? null : note.Pitch;
      xml += "<note><pitch>" +
        "<step>" + (pitch ? pitch.FundamentalNote : 0) + "</step>" +
        "<accidental>" + (pitch ? accidentalCode(pitch) : 2) + "</accidental>" +
        "<number>" + (pitch ? record.Pitch.Number : 0) + "</number>" +
        "<octave>" + (pitch ? pitch.Octave : 0) + "</octave>" +
        "</pitch><rest>" + rest + "</rest><staff>" + record.Staff + "</staff>" +
        "<length><numerator>" + record.Duration.Numerator + "</numerator>" +
        "<denominator>" + record.Duration.Denominator + "</denominator></length>" +
        "<start><value>" + record.Offset.Value + "</value></start></note>";
    });
    xml += "</notes>";
    score.xml[index] = xml;
    return xml;
  }

  // ---- drawing -------------------------------------------------------------

  function container() {
    return document.getElementById("score");
  }

  function renderRange(first, end) {
    const rules = osmd.EngravingRules;
    // Indexes, not printed numbers: the engraver would shift number-based
    // ranges for a score that starts with a pickup measure.
    rules.MinMeasureToDrawNumber = 0;
    rules.MaxMeasureToDrawNumber = 0;
    rules.MinMeasureToDrawIndex = first - 1;
    rules.MaxMeasureToDrawIndex = end - 1;
    osmd.Zoom = zoom;
    osmd.render();
    range = { first, end };
  }

  function cursorBox(index) {
    const graphic = osmd.GraphicSheet;
    let x = null, system = null;
    for (const entry of score.refs[index]) {
      const drawn = graphic.GetGraphicalFromSourceStaffEntry(entry);
      if (!drawn || !drawn.parentMeasure || !drawn.parentMeasure.ParentMusicSystem) continue;
      const entryX = drawn.PositionAndShape.AbsolutePosition.x;
      if (x === null || entryX < x) x = entryX;
      system = system || drawn.parentMeasure.ParentMusicSystem;
    }
    if (x === null) return null;
    const lines = system.StaffLines;
    if (!lines || !lines.length) return null;
    const systemY = system.PositionAndShape.AbsolutePosition.y;
    const top = systemY + lines[0].PositionAndShape.RelativePosition.y - 1;
    const bottom = systemY + lines[lines.length - 1].PositionAndShape.RelativePosition.y + STAFF_HEIGHT + 1;
    const svg = container().querySelector("svg");
    if (!svg) return null;
    const svgRect = svg.getBoundingClientRect(), hostRect = document.getElementById("sheet").getBoundingClientRect();
    const scale = UNIT_PX * osmd.zoom;
    return { left: svgRect.left - hostRect.left + x * scale, top: svgRect.top - hostRect.top + top * scale, height: (bottom - top) * scale };
  }

  function placeCursor() {
    const element = cursorElement;
    const measure = score && score.items.length ? score.items[cursor].MeasureIndex + 1 : 0;
    if (!cursorShown || !measure || !range || measure < range.first || measure > range.end) {
      element.hidden = true;
      return;
    }
    const box = cursorBox(cursor);
    if (!box) {
      element.hidden = true;
      return;
    }
    element.style.left = box.left + "px";
    element.style.top = box.top + "px";
    element.style.height = box.height + "px";
    element.hidden = false;
    if (follow) element.scrollIntoView({ block: "nearest", inline: "nearest" });
  }

  function setChordState(state) {
    cursorElement.classList.toggle("incomplete", state === "incomplete");
    cursorElement.classList.toggle("complete", state === "complete");
  }

  // ---- loading ---------------------------------------------------------------

  function forget() {
    score = null;
    range = null;
    cursor = 0;
    setChordState("");
    if (cursorElement) cursorElement.hidden = true;
  }

  async function load(text) {
    const mine = ++generation;
    forget();
    try {
      // Parsed here, not by the engraver: given a text that does not look
      // like XML, the engraver would take it for an address and fetch it.
      const documentNode = new DOMParser().parseFromString(text, "application/xml");
      const error = documentNode.getElementsByTagName("parsererror")[0];
      if (error) throw new Error("the score is not well-formed XML: " + error.textContent.trim().slice(0, 200));
      const t0 = performance.now();
      await osmd.load(documentNode);
      const t1 = performance.now();
      if (mine !== generation) return;
      const sheet = osmd.Sheet;
      if (!sheet || !sheet.SourceMeasures || !sheet.SourceMeasures.length) throw new Error("the score has no measures");
      const built = buildScore(sheet);
      score = built;
      const t2 = performance.now();
      renderRange(1, Math.min(FIRST_PAGE_MEASURES, built.measures.length));
      const t3 = performance.now();
      placeCursor();
      console.log("score shown: read " + Math.round(t1 - t0) + " ms, described " + Math.round(t2 - t1) +
        " ms, drawn " + Math.round(t3 - t2) + " ms, cursor " + Math.round(performance.now() - t3) + " ms");
      signal("shown");
    } catch (e) {
      if (mine !== generation) return;
      forget();
      try {
        osmd.clear();
      } catch (ignored) {
        // nothing drawn to clear
      }
      console.error("score not shown: " + (e && e.message ? e.message : e));
      signal("cleared");
    }
  }

  // ---- operations --------------------------------------------------------------

  function requireScore() {
    if (!score) throw new Error("no score is shown");
    return score;
  }

  function requireInteger(value, what) {
    if (!Number.isInteger(value)) throw new Error(what + " must be a whole number");
    return value;
  }

  function moveTo(index) {
    requireInteger(index, "the item index");
    const items = requireScore().items;
    if (index < 0 || index >= items.length)
      throw new Error("item " + index + " is outside the score's " + items.length + " items");
    cursor = index;
    setChordState("");
    placeCursor();
    return notesXml(cursor);
  }

  function setZoom(value) {
    if (!(Number.isFinite(value) && value >= 0.2 && value <= 5)) throw new Error("zoom " + value + " is outside 0.2 to 5");
    zoom = value;
    if (score && range) {
      renderRange(range.first, range.end);
      placeCursor();
    }
    return String(zoom);
  }

  const operations = {
    beginText() {
      chunks = [];
      return null;
    },
    appendText(chunk) {
      if (typeof chunk !== "string") throw new Error("appendText takes a text");
      chunks.push(chunk);
      return null;
    },
    // Reads and renders by itself afterwards; signals score-shown, or
    // score-cleared when the text cannot be read or rendered.
    endText() {
      const text = chunks.join("");
      chunks = [];
      // In a task of its own, so this call answers at once.
      setTimeout(() => load(text), 0);
      return null;
    },
    scoreDocument() {
      if (!score) return null;
      return JSON.stringify({ Title: score.title, Measures: score.measures, Items: score.items });
    },
    measureCount() {
      return score ? score.measures.length : 0;
    },
    callScore(index) {
      return moveTo(index);
    },
    cursorToItem(index) {
      return moveTo(index);
    },
    cursorNotes() {
      return score && score.items.length ? notesXml(cursor) : null;
    },
    cursorNext() {
      if (!score || cursor + 1 >= score.items.length) return null;
      return moveTo(cursor + 1);
    },
    cursorPrevious() {
      if (!score || cursor <= 0) return null;
      return moveTo(cursor - 1);
    },
    cursorMoved() {
      if (score) placeCursor();
      return null;
    },
    showCursor() {
      cursorShown = true;
      if (score) placeCursor();
      return null;
    },
    hideCursor() {
      cursorShown = false;
      cursorElement.hidden = true;
      return null;
    },
    chordIncomplete() {
      setChordState("incomplete");
      return null;
    },
    chordComplete() {
      setChordState("complete");
      return null;
    },
    followCursor(on) {
      follow = on === true;
      if (follow && score) placeCursor();
      return String(follow);
    },
    // The zoom, or the zoom times value when relative.
    scale(value, relative) {
      setZoom(relative === true ? zoom * value : value);
      return null;
    },
    zoomIn() {
      return setZoom(Math.min(5, zoom * 1.25));
    },
    zoomOut() {
      return setZoom(Math.max(0.2, zoom / 1.25));
    },
    zoom() {
      return zoom;
    },
    // Measures first..end, counted from 1, both included; a range reaching
    // past the score is cut at its end.
    renderMeasures(first, end) {
      requireInteger(first, "the first measure");
      requireInteger(end, "the last measure");
      const count = requireScore().measures.length;
      const from = Math.max(1, first), to = Math.min(count, end);
      if (from > to) throw new Error("measures " + first + " to " + end + " are outside the score's " + count + " measures");
      renderRange(from, to);
      placeCursor();
      return null;
    },
    clearScore() {
      generation++;
      forget();
      try {
        osmd.clear();
      } catch (ignored) {
        // nothing drawn to clear
      }
      return null;
    },
    resetCursor() {
      cursor = 0;
      setChordState("");
      if (score) placeCursor();
      return null;
    },
    version() {
      return osmd.Version || null;
    },
  };

  function answer(value) {
    if (value === undefined || value === null) return "n";
    if (typeof value === "string") return "v" + value;
    if (typeof value === "number" || typeof value === "boolean") return "v" + String(value);
    return "v" + JSON.stringify(value);
  }

  window.clavern = Object.freeze({
    call(name, ...args) {
      try {
        if (!Object.prototype.hasOwnProperty.call(operations, name)) throw new Error("no page operation '" + name + "'");
        if (!osmd) throw new Error("the page is not ready");
        return answer(operations[name](...args));
      } catch (e) {
        return "e" + (e && e.message ? e.message : String(e));
      }
    },
  });

  function start() {
    cursorElement = document.getElementById("cursor");
    osmd = new opensheetmusicdisplay.OpenSheetMusicDisplay(container(), {
      autoResize: false,
      backend: "svg",
      drawingParameters: "default",
      pageFormat: "Endless",
    });
    osmd.setLogLevel("warn");
    signal("ready");
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
