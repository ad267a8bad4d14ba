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

; The fastest of `count` loads of path, in microseconds.
(define (grp-time-load path count)
  (let loop ((i 0) (best 0))
    (if (= i count)
        best
        (let* ((start (grp-microseconds))
               (image (grp-load path))
               (took (- (grp-microseconds) start)))
          (gimp-image-delete image)
          (loop (+ i 1) (if (or (= i 0) (< took best)) took best))))))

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
    (for-each (lambda (name)
                (grp-line port "time " name " " (grp-time-load (string-append dir "/" name) 3)))
              '("big.grp" "big.png" "tiny.grp" "tiny.png"))
    (grp-line port "done")
    (close-output-port port)))
