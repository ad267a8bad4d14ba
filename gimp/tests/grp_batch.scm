; The GIMP batch test of the GRP plug-in, in one GIMP start: GIMP loads every
; fixture and exports it, refuses the hostile ones and keeps going, exports
; PNG pictures to GRP, and times a large load. It writes what GIMP saw to
; OUT/results.txt; scripts/stages/72-gimp.sh compares that and the exported
; files with what the library decodes.
;   (grp-batch "FIXTURES" "OUT")

; The text of the last error, kept by our own hook before the usual catch runs.
(define grp-last-error "")
(define grp-plain-throw throw)
(define (grp-error-hook . what)
  (set! grp-last-error (grp-join what))
  (if (more-handlers?)
      ((pop-handler))
      (begin (set! *error-hook* grp-plain-throw) (apply error what))))

(define (grp-join items)
  (if (null? items)
      ""
      (let ((text (if (string? (car items)) (car items) (grp-any->string (car items)))))
        (if (null? (cdr items)) text (string-append text " " (grp-join (cdr items)))))))

(define (grp-any->string x)
  (cond ((number? x) (number->string x))
        ((symbol? x) (symbol->string x))
        (else "?")))

(define (grp-line port . items)
  (for-each (lambda (x) (display x port)) items)
  (newline port))

; Runs thunk; #f and the error in grp-last-error when GIMP or the plug-in refused.
(define (grp-try thunk)
  (set! grp-last-error "")
  (set! *error-hook* grp-error-hook)
  (let ((result (catch #f (thunk))))
    (set! *error-hook* grp-plain-throw)
    result))

(define (grp-load path) (car (gimp-file-load RUN-NONINTERACTIVE path path)))
(define (grp-layer image) (aref (cadr (gimp-image-get-layers image)) 0))
(define (grp-save image path) (gimp-file-save RUN-NONINTERACTIVE image (grp-layer image) path path))

; What the stage compares with the fixtures' expected.txt.
(define (grp-describe port base image)
  (let ((layer (grp-layer image)))
    (grp-line port "picture " base " type " (car (gimp-image-base-type image))
              " colors " (car (gimp-image-get-colormap image))
              " layers " (car (gimp-image-get-layers image))
              " name " (car (gimp-item-get-name layer))
              " size " (car (gimp-image-width image)) "x" (car (gimp-image-height image)))))

; A GRP fixture: load, export PNG and GRP, load the GRP again and export it as PNG.
(define (grp-picture port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".grp"))))
    (grp-describe port base image)
    (grp-save image (string-append out "/" base ".png"))
    (grp-save image (string-append out "/" base ".grp"))
    (gimp-image-delete image))
  (let ((again (grp-load (string-append out "/" base ".grp"))))
    (grp-save again (string-append out "/" base ".again.png"))
    (gimp-image-delete again)))

(define (grp-declined-file port dir base)
  (if (grp-try (lambda () (grp-load (string-append dir "/" base ".grp")) #t))
      (grp-line port "loaded " base)
      (grp-line port "declined " base " " grp-last-error)))

; A palettised PNG: exported to GRP as it is.
(define (grp-from-png port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".png"))))
    (grp-save image (string-append out "/" base ".grp"))
    (grp-line port "exported " base " colors " (car (gimp-image-get-colormap image)))
    (gimp-image-delete image)))

; An RGB or grey PNG: refused in batch mode, exported once GIMP has converted it.
(define (grp-convert port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".png")))
        (grp (string-append out "/" base ".grp")))
    (if (grp-try (lambda () (grp-save image grp) #t))
        (grp-line port "accepted " base)
        (grp-line port "refused " base " " grp-last-error))
    (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE FALSE "")
    (grp-save image grp)
    (grp-line port "converted " base)
    (gimp-image-delete image)))

; An indexed image with an alpha channel is refused, not flattened behind the caller's back.
(define (grp-alpha port dir out base)
  (let ((image (grp-load (string-append dir "/" base ".png"))))
    (gimp-layer-add-alpha (grp-layer image))
    (if (grp-try (lambda () (grp-save image (string-append out "/" base "-alpha.grp")) #t))
        (grp-line port "accepted-alpha " base)
        (grp-line port "refused-alpha " base " " grp-last-error))
    (gimp-image-delete image)))

(define (grp-microseconds)
  (let ((now (gettimeofday))) (+ (* 1000000 (car now)) (cadr now))))

(define (grp-time-once path)
  (let* ((start (grp-microseconds))
         (image (grp-load path))
         (took (- (grp-microseconds) start)))
    (gimp-image-delete image)
    took))

; The fastest of `count` loads of each of two files, taken in turn so both see the same machine.
(define (grp-time-pair port first second count)
  (let loop ((i 0) (best-first 0) (best-second 0))
    (if (= i count)
        (begin (grp-line port "time " first " " best-first)
               (grp-line port "time " second " " best-second))
        (let* ((a (grp-time-once first))
               (b (grp-time-once second)))
          (loop (+ i 1) (if (or (= i 0) (< a best-first)) a best-first)
                (if (or (= i 0) (< b best-second)) b best-second))))))

; Needs grp-pictures and grp-declined, from the fixtures' cases.scm.
(define (grp-batch dir out)
  (let ((port (open-output-file (string-append out "/results.txt"))))
    (for-each (lambda (base) (grp-picture port dir out base)) grp-pictures)
    (for-each (lambda (base) (grp-declined-file port dir base)) grp-declined)
    ; Still running after every refusal: one more picture loads.
    (let ((image (grp-load (string-append dir "/" (car grp-pictures) ".grp"))))
      (grp-line port "alive " (car (gimp-image-width image)))
      (gimp-image-delete image))
    (for-each (lambda (base) (grp-from-png port dir out base)) '("palette16" "palette256"))
    (for-each (lambda (base) (grp-convert port dir out base)) '("truecolor" "grey"))
    (grp-alpha port dir out "palette16")
    (grp-time-pair port (string-append dir "/big.grp") (string-append dir "/big.png") 5)
    (grp-time-pair port (string-append dir "/tiny.grp") (string-append dir "/tiny.png") 5)
    (grp-line port "done")
    (close-output-port port)))

; As from the menus (run in GIMP with its windows, under Xvfb): an RGB image
; exports through GIMP's own conversion of a copy, said in a message; a GRP
; opened and exported interactively round-trips.
(define (grp-interactive dir out)
  (let ((port (open-output-file (string-append out "/interactive.txt")))
        (image (grp-load (string-append dir "/truecolor.png"))))
    (gimp-file-save RUN-INTERACTIVE image (grp-layer image)
                    (string-append out "/menu-truecolor.grp") (string-append out "/menu-truecolor.grp"))
    (grp-line port "exported truecolor, image type now " (car (gimp-image-base-type image)))
    (gimp-image-delete image)
    (let* ((path (string-append dir "/anime-317x203.grp"))
           (opened (car (file-grp-load RUN-INTERACTIVE path path)))
           (grp (string-append out "/menu-anime.grp")))
      (gimp-file-save RUN-INTERACTIVE opened (grp-layer opened) grp grp)
      (grp-line port "exported anime")
      (gimp-image-delete opened))
    (grp-line port "done")
    (close-output-port port)))
